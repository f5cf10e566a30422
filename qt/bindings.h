// Bind*() mirror one model control into one widget: the widget follows every
// property change of the model, and the widget's click reaches the model's
// handler. The model stays the only state; views never keep their own.
#pragma once

#include <QString>
#include <string>

#include "platform/controls.h"

class QAbstractButton;
class QAction;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QWidget;

// Model text to Qt text and back (model strings are UTF-8).
inline QString ToQt(const std::string& s) {
    return QString::fromStdString(s);
}

// ---- Mirroring controls into widgets ----
// Each sets the widget from the model at once and then on every change.
void BindLabel(QLabel* widget, Label& model);
void BindPicture(QWidget* widget, Picture& model);
void BindButton(QAbstractButton* widget, Button& model);
// The box shows the model's value; a click by the user sets it.
void BindCheckBox(QCheckBox* widget, CheckBox& model);
// Read-only mirror of the model's text.
void BindTextBox(QPlainTextEdit* widget, TextBox& model);
// Caption (with its access letter), shortcut, enabled, checked and visible;
// triggering the action runs the entry's Click. An entry whose caption is
// "-" is a separator.
void BindMenuEntry(QAction* action, MenuEntry& model);
// The window's caption becomes the widget's title.
void BindWindowCaption(QWidget* widget, Window& model);
