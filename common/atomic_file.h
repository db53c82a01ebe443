#pragma once
// Output files that are either whole or absent under their names: written as
// NAME.new and renamed to NAME once every write, the flush and the close have
// succeeded, so a full disk never leaves a cut or empty NAME behind.
#include <cstdio>
#include <string>

#include "common/file_handle.h"

// The temporary name a file is written under before it takes NAME.
std::string temporaryNameOf(const std::string& name);

// Flushes the stream; false when that or any earlier write to it failed.
// A null stream has nothing to flush.
bool flushChecked(std::FILE* file);

enum class CommitResult {
  Done,        // NAME holds the complete file
  NotWritten,  // a write, the flush or the close failed; NAME is as it was
  NotNamed,    // the file was written but could not take NAME; NAME is as it was
};

// Test seam: with TALVE_FAIL_WRITE set to NAME, the writes of NAME go to
// /dev/full, so whole-program tests see a full disk for that file alone.
struct AtomicFile {
  std::string name;
  std::string tempName;
  FileHandle handle;

  // Opens NAME.new with mode ("w" or "wb"); check with operator bool.
  AtomicFile(const std::string& fileName, const char* mode);
  // Without a commit the temporary is removed and NAME is left alone; so it is
  // when the program exits while the file is open.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  std::FILE* get() const { return handle.get(); }
  explicit operator bool() const { return static_cast<bool>(handle); }

  // Closes the temporary and renames it to NAME; on failure it is removed.
  CommitResult commit();
};

// Copies the whole of a file into an open stream. False when it cannot be
// read (a missing file copies as nothing and is true).
bool appendFileTo(const std::string& source, std::FILE* out);

enum class MoveResult { Moved, NoSource, Failed };

// Renames from to to (replacing it); across file systems, copies it through
// an AtomicFile and removes from.
MoveResult moveFile(const std::string& from, const std::string& to);
