#pragma once

#include <functional>

namespace pellucid {

// Lets one command of the program run at a time. Window events still run inside a command (the run log lets
// them), so a second click on a button arrives while the first command is busy: it is ignored, not queued.
// A modal window opened by a command opens the gate for its own commands until it closes.
class CommandGate {
  public:
    bool busy() const { return busy_; }
    // Whether no command runs at all, not even one waiting for the modal window it opened.
    bool idle() const { return depth_ == 0; }
    // Called each time the last command that runs ends; it must not fail.
    void whenIdle(std::function<void()> call) { whenIdle_ = std::move(call); }

    // Held for the length of one command.
    class Hold {
      public:
        explicit Hold(CommandGate& gate) : gate_(gate), was_(gate.busy_) {
            gate_.busy_ = true;
            ++gate_.depth_;
        }
        ~Hold() {
            gate_.busy_ = was_;
            if (--gate_.depth_ != 0 || !gate_.whenIdle_) return;
            try {
                gate_.whenIdle_();
            } catch (...) {
            }
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        CommandGate& gate_;
        bool was_;
    };

    // Held while a modal window runs its own event loop.
    class Open {
      public:
        explicit Open(CommandGate& gate) : gate_(gate), was_(gate.busy_) { gate_.busy_ = false; }
        ~Open() { gate_.busy_ = was_; }
        Open(const Open&) = delete;
        Open& operator=(const Open&) = delete;

      private:
        CommandGate& gate_;
        bool was_;
    };

  private:
    bool busy_ = false;
    int depth_ = 0;
    std::function<void()> whenIdle_;
};

}  // namespace pellucid
