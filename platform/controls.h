// The control model: plain objects for what the windows hold, named as the
// windows' designs name them. Code sets properties; tests read them; the Qt
// backend mirrors them into widgets through the change hook.
#pragma once

#include <functional>
#include <string>
#include <vector>

class Control {
  public:
    virtual ~Control() = default;
    // Called after any property changes; set by a backend that mirrors the control.
    std::function<void(Control&)> OnChange;

  protected:
    void Changed() {
        if (OnChange) OnChange(*this);
    }
};

class MenuEntry : public Control {
  public:
    MenuEntry(std::string caption, bool enabled = true, bool checked = false, bool visible = true,
              std::string shortcut = {})
        : caption_(std::move(caption)), shortcut_(std::move(shortcut)), enabled_(enabled),
          checked_(checked), visible_(visible) {}

    const std::string& Caption() const { return caption_; }
    const std::string& Shortcut() const { return shortcut_; }
    // Further keys that run the entry; the menu shows only Shortcut().
    // Fixed before a backend binds the entry.
    const std::vector<std::string>& OtherShortcuts() const { return otherShortcuts_; }
    void AddShortcut(std::string s) { otherShortcuts_.push_back(std::move(s)); }
    bool Enabled() const { return enabled_; }
    bool Checked() const { return checked_; }
    bool Visible() const { return visible_; }
    // A longer text shown when the pointer rests on the entry; empty for none.
    const std::string& Tip() const { return tip_; }

    void SetCaption(std::string c) { caption_ = std::move(c); Changed(); }
    void SetTip(std::string t) { tip_ = std::move(t); Changed(); }
    void SetEnabled(bool v) { enabled_ = v; Changed(); }
    void SetChecked(bool v) { checked_ = v; Changed(); }
    void SetVisible(bool v) { visible_ = v; Changed(); }

    // The entry's command; empty for separators and entries without one.
    std::function<void()> Click;

  private:
    std::string caption_;
    std::string shortcut_;
    std::string tip_;
    std::vector<std::string> otherShortcuts_;
    bool enabled_;
    bool checked_;
    bool visible_;
};

class Label : public Control {
  public:
    explicit Label(std::string caption = {}, bool visible = true)
        : caption_(std::move(caption)), visible_(visible) {}
    const std::string& Caption() const { return caption_; }
    bool Visible() const { return visible_; }
    void SetCaption(std::string c) { caption_ = std::move(c); Changed(); }
    void SetVisible(bool v) { visible_ = v; Changed(); }

  private:
    std::string caption_;
    bool visible_;
};

class Picture : public Control {
  public:
    explicit Picture(bool visible = false) : visible_(visible) {}
    bool Visible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; Changed(); }

  private:
    bool visible_;
};

class TextBox : public Control {
  public:
    const std::string& Text() const { return text_; }
    void SetText(std::string t) { text_ = std::move(t); Changed(); }

  private:
    std::string text_;
};

class Button : public Control {
  public:
    explicit Button(std::string caption = {}) : caption_(std::move(caption)) {}
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string c) { caption_ = std::move(c); Changed(); }
    std::function<void()> Click;

  private:
    std::string caption_;
};

class CheckBox : public Control {
  public:
    explicit CheckBox(std::string caption = {}) : caption_(std::move(caption)) {}
    const std::string& Caption() const { return caption_; }
    bool Value() const { return value_; }
    bool Visible() const { return visible_; }
    void SetValue(bool v) { value_ = v; Changed(); }
    void SetVisible(bool v) { visible_ = v; Changed(); }

  private:
    std::string caption_;
    bool value_ = false;
    bool visible_ = true;
};

// The keys a dialog answers as every desktop dialog does: Escape closes it,
// Return presses its default button.
enum class DialogKey { Escape, Return };

// A top-level window: its state as the code sees it. The backend creates the
// real window on first show and keeps position and size in step.
class Window : public Control {
  public:
    explicit Window(std::string caption = {}) : caption_(std::move(caption)) {}
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string c) { caption_ = std::move(c); Changed(); }

    // The text result a caller reads after a modal show.
    std::string Tag;

    bool Created = false;  // Load has run and the window has not been closed since
    bool Visible = false;
    int Left = 0, Top = 0, Width = 0, Height = 0;  // outer frame, screen pixels

    // Runs when the window is created (first show, or first show after a close).
    std::function<void()> Load;
    // Runs each time the window is shown while hidden, after Load on a first show.
    std::function<void()> Activate;
    // Escape or Return pressed in the window, where the control with the
    // focus has no use of its own for the key; empty for windows that
    // answer neither.
    std::function<void(DialogKey)> DialogKeyDown;

  private:
    std::string caption_;
};
