/*
 * Starts a built program with fork and execv, its stdout and stderr on two pipes, and reads both
 * pipes with poll until each reaches end of file; only then does it reap the child and record
 * whether it exited or was ended by a signal. A deadline sends SIGKILL once, and reading goes on
 * until the pipes close. pgn-extract runs through the shell with popen instead, with both streams
 * merged.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace test_support {

std::string last_line(const std::string& out) {
  // Trailing newlines are dropped before the search, so "a\nb\n\n" gives "b"; text without any
  // newline comes back whole, and empty text gives "".
  std::string s = out;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  const auto nl = s.rfind('\n');
  return nl == std::string::npos ? s : s.substr(nl + 1);
}

ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::map<std::string, std::optional<std::string>>& env,
                          int timeout_seconds) {
  ProgramResult result;
  std::string path = std::string(CHESS_BIN_DIR) + "/" + program;
  int out_pipe[2], err_pipe[2];
  // On a pipe failure the result keeps its defaults: exit_code -1, signal 0, no output.
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return result;
  pid_t pid = fork();
  // The child closes all four original pipe ends after dup2, so each write end stays open only as
  // fd 1 or 2, and the parent sees end of file when the child's streams close.
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[0]);
    close(err_pipe[1]);
    // Set before the loop so that an `env` entry can override or remove it.
    setenv("CHESS_PLATFORM", "headless", 1);
    for (const auto& [name, value] : env) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    // Reached only when execv fails; the parent then sees exit code 127.
    _exit(127);
  }
  // The parent must drop its write ends, or read would never return 0 and the loop would not end.
  close(out_pipe[1]);
  close(err_pipe[1]);
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_fds = 2;
  // The clock is checked after each poll wake-up, at most 200 ms apart.
  time_t deadline = time(nullptr) + timeout_seconds;
  bool killed = false;
  while (open_fds > 0) {
    if (time(nullptr) > deadline && !killed) {
      kill(pid, SIGKILL);
      killed = true;
    }
    if (poll(fds, 2, 200) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  int status = 0;
  // After the SIGKILL, exit_code stays -1 and signal is SIGKILL.
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::string run_pgn_extract(const std::string& args) {
  // `args` goes to the shell as it stands, and 2>&1 merges stderr into what is read.
  const std::string command = std::string(kPgnExtract) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  size_t n;
  while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  if (pipe) pclose(pipe);
  return out;
}

}  // namespace test_support
