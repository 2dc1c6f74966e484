#pragma once

namespace pellucid {

// Lets one command of the program run at a time. Window events still run inside a command (the run log lets
// them), so a second click on a button arrives while the first command is busy: it is ignored, not queued.
// A modal window opened by a command opens the gate for its own commands until it closes.
class CommandGate {
  public:
    bool busy() const { return busy_; }

    // Held for the length of one command.
    class Hold {
      public:
        explicit Hold(CommandGate& gate) : gate_(gate), was_(gate.busy_) { gate_.busy_ = true; }
        ~Hold() { gate_.busy_ = was_; }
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
};

}  // namespace pellucid
