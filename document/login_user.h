#pragma once
// The dialog that asks the user's name for a drawing (the school edition
// records who worked on a drawing). The windowed program installs its
// dialog; without one the recorded stand-in answers, which tests script.
#include <string>
#include <vector>

class LoginUserDialog {
 public:
  virtual ~LoginUserDialog() = default;
  // Shows the dialog prefilled with *name (CP932), modally. True for OK,
  // with the name entered in *name; false for Cancel.
  virtual bool Run(std::string* name) = 0;
};

// Installs the dialog (not owned; null: the stand-in).
void SetLoginUserDialog(LoginUserDialog* dialog);
// The installed dialog, else the stand-in.
LoginUserDialog& GetLoginUserDialog();

// The stand-in: records every prefill and answers from its script, oldest
// first: a name is OK with that name; an empty script answers Cancel.
class RecordedLoginUserDialog : public LoginUserDialog {
 public:
  bool Run(std::string* name) override;
  void ScriptOk(const std::string& name) { answers_.push_back(name); }
  const std::vector<std::string>& Prefills() const { return prefills_; }
  void Reset() {
    answers_.clear();
    prefills_.clear();
  }

 private:
  std::vector<std::string> answers_;
  std::vector<std::string> prefills_;
};
RecordedLoginUserDialog& RecordedLoginUser();
