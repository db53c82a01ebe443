#include "optimizer/trial/model_runner.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

bool isFileInWorkingDirectory(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

std::string shellWord(const std::string& word) {
  bool plain = !word.empty();
  for (char c : word) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-' || c == '/' || c == '+';
    if (!ok) plain = false;
  }
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += "'";
  return quoted;
}

std::string modelCommandLine(const std::string& program, bool quiet) {
  std::string command;
  if (program.find('/') == std::string::npos && isFileInWorkingDirectory(program)) {
    command = shellWord("./" + program);
  } else {
    command = shellWord(program);
  }
  if (quiet) command += " >/dev/null";
  return command;
}

int decodeCommandStatus(int systemResult) {
  if (systemResult == -1) return -1;
  if (WIFEXITED(systemResult)) return WEXITSTATUS(systemResult);
  if (WIFSIGNALED(systemResult)) return 128 + WTERMSIG(systemResult);
  return systemResult;
}

int runModelProgram(const std::string& program, bool quiet) {
  std::fflush(nullptr);
  const std::string command = modelCommandLine(program, quiet);
  const int result = std::system(command.c_str());
  // The command processor ignores an interrupt while the program runs; when the
  // user's Ctrl-C (or quit) ended it, the search must stop too, not go on to
  // the next trial.
  if (result != -1 && WIFSIGNALED(result) &&
      (WTERMSIG(result) == SIGINT || WTERMSIG(result) == SIGQUIT)) {
    std::fflush(nullptr);
    std::signal(WTERMSIG(result), SIG_DFL);
    std::raise(WTERMSIG(result));
  }
  return decodeCommandStatus(result);
}
