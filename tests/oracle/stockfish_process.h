// Talks UCI to Debian's stockfish through two pipes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class Stockfish {
 public:
  static constexpr const char* kPath = "/usr/games/stockfish";

  // Starts stockfish with its standard input and output on two pipes. If a pipe cannot be made,
  // pid_ stays -1 and ok() reports false. A child whose execl fails leaves with status 127. The
  // UCI handshake ends when "uciok" is read.
  Stockfish() {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      close(to_child[1]);
      close(from_child[0]);
      execl(kPath, kPath, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    in_ = fdopen(to_child[1], "w");
    out_ = fdopen(from_child[0], "r");
    send("uci");
    wait_for("uciok");
  }
  // "quit" is sent before the pipe closes, and waitpid then reaps the child so no zombie process
  // remains.
  ~Stockfish() {
    if (in_) {
      send("quit");
      std::fclose(in_);
    }
    if (out_) std::fclose(out_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool ok() const { return pid_ > 0 && in_ && out_; }

  void send(const std::string& line) {
    std::fprintf(in_, "%s\n", line.c_str());
    // The flush sends the line at once; without it a later wait_for could block on a reply to a
    // command still sitting in the buffer.
    std::fflush(in_);
  }
  // Reads lines until one starts with `prefix`; returns it ("" at the end of the output).
  std::string wait_for(const std::string& prefix, std::string* all = nullptr) {
    char buffer[8192];
    while (std::fgets(buffer, sizeof buffer, out_)) {
      std::string line(buffer);
      if (all) *all += line;
      if (line.rfind(prefix, 0) == 0) return line;
    }
    return "";
  }

 private:
  pid_t pid_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
};
