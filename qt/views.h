// Registers the Qt view of every window of the program with the backend.
#pragma once

class QtBackend;

void RegisterAllWindowViews(QtBackend& backend);
