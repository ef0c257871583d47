#pragma once
// The value-line writer and reader that the primitive handlers run over a
// record's fields in the kind's order (internal to the store).
#include <cstddef>
#include <cstdint>

#include "store/db_file.h"
#include "store/primitives.h"
#include "store/value_lines.h"

// Writes the visited fields.
class ValueWriter {
 public:
  ValueWriter(DbFile* file, int32_t dimensionCode) : file_(file), dim_(dimensionCode) {}

  template <class T>
  void X(T& value) {
    WriteDbValue(file_, kDbCodeX, static_cast<uint32_t>(value));
  }
  template <class T>
  void I(T& value) {
    WriteDbValue(file_, kDbCodeI, static_cast<int32_t>(value));
  }
  void R(double& value) { WriteDbValue(file_, kDbCodeR, value); }
  void D(double& value) { WriteDbValue(file_, dim_, value); }
  template <size_t N>
  void R(double (&values)[N]) {
    for (double& v : values) R(v);
  }
  template <size_t N>
  void D(double (&values)[N]) {
    for (double& v : values) D(v);
  }
  void T(char* text, size_t size) { WriteDbValue(file_, kDbCodeT, text, size); }
  // The x of every grid point, in row order.
  void MeshX(SMesh& mesh) {
    for (auto& row : mesh.p)
      for (auto& point : row) D(point[0]);
  }
  DbStatus status() const { return kDbOk; }

 private:
  DbFile* file_;
  int32_t dim_;
};

// Reads the visited fields in the same order. The first failing line ends
// the reading: every later field keeps its value and status() tells.
class ValueReader {
 public:
  ValueReader(DbFile* file, int32_t dimensionCode) : file_(file), dim_(dimensionCode) { line_[0] = '\0'; }

  template <class T>
  void X(T& value) {
    uint32_t v = static_cast<uint32_t>(value);
    if (Read(kDbCodeX, &v)) value = static_cast<T>(v);
  }
  template <class T>
  void I(T& value) {
    int32_t v = static_cast<int32_t>(value);
    if (Read(kDbCodeI, &v)) value = static_cast<T>(v);
  }
  void R(double& value) { Read(kDbCodeR, &value); }
  void D(double& value) { Read(dim_, &value); }
  template <size_t N>
  void R(double (&values)[N]) {
    for (double& v : values) R(v);
  }
  template <size_t N>
  void D(double (&values)[N]) {
    for (double& v : values) D(v);
  }
  void T(char* text, size_t size) {
    if (status_ == kDbOk) status_ = ReadDbValue(file_, line_, kDbCodeT, text, size);
  }
  // The 64 x lines of a mesh are read one after the other whatever each of
  // them gives; the last one decides whether the reading goes on. Files
  // have always been read so.
  void MeshX(SMesh& mesh) {
    if (status_ != kDbOk) return;
    DbStatus last = kDbOk;
    for (auto& row : mesh.p)
      for (auto& point : row) {
        double v = point[0];
        last = ReadDbValue(file_, line_, dim_, &v);
        if (last == kDbOk) point[0] = v;
      }
    status_ = last;
  }

  DbStatus status() const { return status_; }
  char* line() { return line_; }

 private:
  template <class T>
  bool Read(int32_t code, T* value) {
    if (status_ != kDbOk) return false;
    T v = *value;
    status_ = ReadDbValue(file_, line_, code, &v);
    if (status_ != kDbOk) return false;
    *value = v;
    return true;
  }

  DbFile* file_;
  int32_t dim_;
  DbStatus status_ = kDbOk;
  char line_[kDbLineSize];  // starts empty; only its first bytes count
};
