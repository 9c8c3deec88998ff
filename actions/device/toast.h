#pragma once

// Short toast messages. The facade holds one toast of the platform's kind, made at its first
// use: on Android the system toast; StandardToast is the form for platforms without toasts.

#include <memory>
#include <string>

class IToast {
 public:
  virtual ~IToast() = default;
  virtual void ShowToastMessage(const std::string& message) = 0;
};

// Shows the system toast (short, at the bottom) on the interface thread; nothing without a
// current activity.
class AndroidToast : public IToast {
 public:
  void ShowToastMessage(const std::string& message) override;
};

// Writes the text to the log.
class StandardToast : public IToast {
 public:
  void ShowToastMessage(const std::string& message) override;
};

class Toast {
 public:
  static void ShowToastMessage(const std::string& message);
  // The facade's toast, made at the first call.
  static IToast& instance();
  static void InitializeStatic();

 private:
  static inline std::unique_ptr<IToast> toast_;
};
