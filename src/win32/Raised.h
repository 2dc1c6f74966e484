#pragma once

namespace pellucid {

// Sets a flag for the length of a scope, e.g. while the window itself changes a control, so that the
// notification it sends is not taken for the person's input.
class Raised {
  public:
    explicit Raised(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~Raised() { flag_ = was_; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

  private:
    bool& flag_;
    bool was_;
};

}  // namespace pellucid
