#pragma once
// The program's settings: numbered values under the registry root
// (RegCtrl) and the four keyed stores Ini, Smp, Smp2 and Def.
//
// Everything lives in text files under one folder per registry root:
//   $XDG_CONFIG_HOME (default ~/.config) / <root without "Software\"> /
// e.g. ~/.config/DIVAVAR/NARO/ for the root "Software\DIVAVAR\NARO".
// Numbered values are written through at once (like a registry); the keyed
// stores are held in memory between Load and Save. Texts are CP932 bytes.
//
// The missing-key rule: every getter leaves its out value as the caller
// preset it when the key is absent, and answers 0.
#include <string>
#include <utility>
#include <vector>

class KeyedStore;

class RegCtrl {
 public:
  // Sets the registry root, e.g. "Software\\DIVAVAR\\NARO"; start-up calls
  // it before any other access.
  static void SetRootKey(const char* root);
  static std::string GetRootKey();

  // Numbered values; a number never written yields the default of the
  // library (0, 0.0 or "" for numbers it has no default for).
  static int GetRegInt(int number);
  static double GetRegDouble(int number);
  static std::string GetRegString(int number);
  static void SetRegInt(int number, int value);
  static void SetRegDouble(int number, double value);
  static void SetRegString(int number, const char* value);

  // The temporary folder (folder 3, private to the user, ending with a
  // separator), the base folder (folder 1), the user-part folder.
  static std::string GetTempDirectory();
  static std::string GetBaseDirectory();
  static std::string GetUserBuzaiDirectory();
  // The numbered values as a store (key "I<n>", "D<n>" or "S<n>"), loaded
  // for the current settings folder; its Save writes them.
  static KeyedStore& Store();
};

// The folder that holds the settings files of the current root.
std::string GetSettingsFolder();
// Tests point the settings at a folder of their own (null: the default).
void SetSettingsHomeForTest(const char* folder);

// One keyed store, kept in memory between Load and Save.
class KeyedStore {
 public:
  explicit KeyedStore(const char* name) : name_(name) {}
  // Reads the store's file; an absent file is an empty store. A damaged file
  // gives a warning box and the defaults (an empty store); the file is left
  // as it is until the next explicit Save, which first keeps a copy of it
  // beside the store as "<name>.damaged". Returns 1 (0 only when the
  // settings folder cannot be made).
  int Load();
  // Reads the file again, dropping unsaved values.
  int ReLoad() { return Load(); }
  // Writes the store; returns 1 on success, 0 with an error box on failure.
  int Save();
  // Frees the values in memory (the file stays).
  void Delete();

  int GetInt(const char* key, int& value) const;
  int GetDouble(const char* key, double& value) const;
  int GetString(const char* key, std::string& value) const;
  void SetInt(const char* key, int value);
  void SetDouble(const char* key, double value);
  void SetString(const char* key, const char* value);
  void Remove(const char* key);
  // Every value held in memory, ordered by key.
  std::vector<std::pair<std::string, std::string>> Values() const;

  std::string FilePath() const;
  const char* Name() const { return name_; }

 private:
  struct Impl;
  Impl* impl();
  const Impl* impl() const;
  const char* name_;
  Impl* impl_ = nullptr;
  friend void ResetSettingsState();
};

// The four stores, under the names the program knows them by.
class IniCtrl {
 public:
  static int Load();
  static int ReLoad();
  static int Save();
  static void Delete();
  static KeyedStore& Store();
};
class SmpCtrl {
 public:
  static int Load();
  static int Save();
  static void Delete();
  static KeyedStore& Store();
};
class Smp2Ctrl {
 public:
  static int Load();
  static int Save();
  static void Delete();
  static KeyedStore& Store();
  // The recent drawing templates, newest first.
  static void AddMruFrm(const char* path);
  static bool GetMruFrm(int index, std::string& path);
};
class DefCtrl {
 public:
  static int Load();
  static int ReLoad();
  static int Save();
  static void Delete();
  static KeyedStore& Store();
};

int GetIniInt(const char* key, int& value);
int GetIniDouble(const char* key, double& value);
int GetIniString(const char* key, std::string& value);
void SetIniInt(const char* key, int value);
void SetIniDouble(const char* key, double value);
void SetIniString(const char* key, const char* value);

int GetSmpInt(const char* key, int& value);
void SetSmpInt(const char* key, int value);
void SetSmpString(const char* key, const char* value);

int GetSmp2Int(const char* key, int& value);
int GetSmp2Double(const char* key, double& value);
int GetSmp2CString(const char* key, std::string& value);
void SetSmp2Int(const char* key, int value);
void SetSmp2Double(const char* key, double value);
void SetSmp2String(const char* key, const char* value);

int GetDefInt(const char* key, int& value);

// Back to the state at start (no root, no stores loaded, default folder).
void ResetSettingsState();
