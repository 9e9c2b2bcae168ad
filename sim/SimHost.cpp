// Threads: the server thread reads the master, runs the board and writes replies; API calls
// come from any thread. `mu` guards the simulated devices, the faults, the log and the slave
// path. The Pty object belongs to whichever side holds it: the server thread while it runs,
// the API (under `lifecycle`) only after joining it. `stop` is the only other shared flag.
#include "sim/SimHost.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "sim/BoardModel.h"
#include "sim/FaultTable.h"
#include "sim/Frames.h"
#include "sim/OpenBytes.h"
#include "sim/Pty.h"

namespace palvek::sim {
namespace {

namespace fs = std::filesystem;

// Points `link` at `target`, replacing an older link there but never a real file.
void PointLink(const std::string& link, const std::string& target) {
  std::error_code ec;
  const auto status = fs::symlink_status(link, ec);
  if (fs::exists(status) && !fs::is_symlink(status))
    throw std::runtime_error("simulator: " + link + " exists and is not a symbolic link");
  const std::string temporary = link + ".new";
  fs::remove(temporary, ec);
  fs::create_symlink(target, temporary, ec);
  if (!ec) fs::rename(temporary, link, ec);
  if (ec) throw std::runtime_error("simulator: cannot make the link " + link + ": " + ec.message());
}

// Removes `link` only while it still points at `target`: a second simulator given the same link
// has taken it over, and its link must outlive us. (Another one re-pointing it between the look
// and the removal would still lose it; no call removes a link only if it is unchanged.)
void RemoveLink(const std::string& link, const std::string& target) {
  std::error_code ec;
  if (link.empty() || !fs::is_symlink(fs::symlink_status(link, ec))) return;
  if (fs::read_symlink(link, ec) == target && !ec) fs::remove(link, ec);
}

}  // namespace

struct SimHost::Impl {
  explicit Impl(SimOptions o)
      : options(std::move(o)),
        board(options.boardRate),
        timing{options.realistic, options.lateReplyMs} {
    servo.id = options.servoId;
    servo.speedIndex = options.servoSpeedIndex;
    servo.rom = DefaultRom(options.servoSpeedIndex);
    servo.present = options.servoPresent;
    if (options.varyUndocumentedSeed)
      openBytes.emplace(*options.varyUndocumentedSeed, options.acknowledgeEverySend);
    wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0)
      throw std::runtime_error(std::string("simulator: cannot make an event: ") +
                               std::strerror(errno));
  }
  ~Impl() { close(wakeFd); }

  void Start();
  void StopServer();
  void Serve();
  bool Handle(std::vector<ParsedChunk> chunks);
  bool Wait(std::chrono::microseconds delay);
  bool Send(const Bytes& frame, int rate);
  void Record(LogEntry entry);
  void VanishFromServer();

  const SimOptions options;

  // Guarded by `mu`.
  mutable std::mutex mu;
  BoardModel board;
  ServoState servo;
  FaultTable faults;
  std::vector<LogEntry> log;
  std::string slavePath;
  std::optional<OpenBytes> openBytes;  // the conformance mode's generator; kept over Reappear
  const BoardTiming timing;

  // Serialises Vanish, Reappear and destruction; guards `pty` and `server` on the API side.
  std::mutex lifecycle;
  std::unique_ptr<Pty> pty;
  std::thread server;

  std::atomic<bool> stop{false};
  int wakeFd = -1;  // written once to stop the server; lives as long as Impl
};

void SimHost::Impl::Start() {
  pty = std::make_unique<Pty>();
  {
    std::lock_guard lock(mu);
    slavePath = pty->SlavePath();
  }
  if (!options.linkPath.empty()) PointLink(options.linkPath, pty->SlavePath());
  stop = false;
  std::uint64_t drained;
  while (read(wakeFd, &drained, sizeof drained) > 0) {
  }
  server = std::thread([this] { Serve(); });
}

void SimHost::Impl::StopServer() {
  if (server.joinable()) {
    stop = true;
    const std::uint64_t one = 1;
    (void)!write(wakeFd, &one, sizeof one);
    server.join();
  }
  {
    std::lock_guard lock(mu);
    RemoveLink(options.linkPath, slavePath);
  }
  pty.reset();
}

void SimHost::Impl::Serve() {
  FrameParser parser;
  bool slaveOpen = true;
  Bytes bytes;
  while (!stop) {
    pollfd fds[3] = {{wakeFd, POLLIN, 0},
                     {pty->OpenWatchFd(), POLLIN, 0},
                     {slaveOpen ? pty->MasterFd() : -1, POLLIN, 0}};
    int timeoutMs = -1;
    Clock::time_point deadline;
    if (parser.Deadline(deadline)) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      timeoutMs = static_cast<int>(std::max<std::int64_t>(0, left.count()));
    }
    if (poll(fds, 3, timeoutMs) < 0 && errno != EINTR) return;
    if (stop) return;
    if (fds[1].revents != 0) {
      // What a client left half sent is no frame for the next one.
      if (pty->ClientClosed()) parser.Reset();
      slaveOpen = true;
    }
    if (fds[2].revents != 0) {
      for (;;) {
        const ReadResult r = pty->Read(bytes);
        if (r == ReadResult::Data) {
          if (!Handle(parser.Feed(bytes, pty->SlaveRate(), Clock::now()))) return;
          continue;
        }
        if (r == ReadResult::HungUp) {
          // Nobody holds the slave: wait for the next open instead of polling a hang-up.
          // Only the read decides: a stale POLLHUP may predate an open already drained.
          slaveOpen = false;
          parser.Reset();
        }
        break;
      }
    }
    if (!Handle(parser.Expire(Clock::now()))) return;
  }
}

// Returns false when the server must end (stopped, or the board vanished).
bool SimHost::Impl::Handle(std::vector<ParsedChunk> chunks) {
  for (auto& chunk : chunks) {
    BoardResult result;
    int boardRate = 0;
    {
      std::lock_guard lock(mu);
      boardRate = board.Rate();
      if (!chunk.discarded && RateMatches(chunk.lineRate, boardRate, options.rateTolerancePercent))
        result =
            board.Execute(chunk.bytes, servo, faults, timing, openBytes ? &*openBytes : nullptr);
    }
    Record({true, chunk.lineRate, std::move(chunk.bytes), chunk.discarded});
    if (result.vanish) {
      VanishFromServer();
      return false;
    }
    if (!result.reply) continue;
    if (!Wait(result.delay)) return false;
    // Logged and switched before the bytes go out, so that whoever sees the reply also sees
    // them. The board reads its next frame only after this write, so the switch still
    // comes after the reply as far as the line can tell.
    Record({false, boardRate, result.frame, false});
    if (result.rateAfter != 0) {
      std::lock_guard lock(mu);
      board.SetRate(result.rateAfter);
    }
    if (!Send(result.frame, boardRate)) return false;
  }
  return true;
}

bool SimHost::Impl::Wait(std::chrono::microseconds delay) {
  if (delay.count() <= 0) return !stop;
  const auto until = Clock::now() + delay;
  for (;;) {
    const auto left = until - Clock::now();
    if (left <= Clock::duration::zero()) return !stop;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    pollfd fd{wakeFd, POLLIN, 0};
    if (ppoll(&fd, 1, &ts, nullptr) > 0 || stop) return false;
  }
}

// Realistic timing hands each byte over when it would have crossed the line.
bool SimHost::Impl::Send(const Bytes& bytes, int rate) {
  // A UART set to another rate than the sender's makes garbage of every byte; here each one
  // arrives as 0xFF, which can never add up to a valid reply.
  const Bytes frame = RateMatches(pty->SlaveRate(), rate, options.rateTolerancePercent)
                          ? bytes
                          : Bytes(bytes.size(), 0xFF);
  if (!timing.realistic) {
    pty->Write(frame);
    return true;
  }
  const auto perChar = CharTime(rate);
  const auto start = Clock::now();
  std::size_t sent = 0;
  while (sent < frame.size()) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    auto due = perChar.count() > 0 ? static_cast<std::size_t>(elapsed / perChar) : frame.size();
    due = std::min(frame.size(), std::max(due, sent));
    if (due > sent) {
      pty->Write(Bytes(frame.begin() + static_cast<std::ptrdiff_t>(sent),
                       frame.begin() + static_cast<std::ptrdiff_t>(due)));
      sent = due;
    } else if (!Wait(perChar)) {
      return false;
    }
  }
  return true;
}

void SimHost::Impl::Record(LogEntry entry) {
  {
    std::lock_guard lock(mu);
    log.push_back(entry);
  }
  if (options.onFrame) options.onFrame(entry);
}

// The link goes first: whoever sees the hang-up must find the device gone.
void SimHost::Impl::VanishFromServer() {
  RemoveLink(options.linkPath, pty->SlavePath());
  pty->Close();
}

SimHost::SimHost(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {
  std::lock_guard lock(impl_->lifecycle);
  impl_->Start();
}

SimHost::~SimHost() {
  std::lock_guard lock(impl_->lifecycle);
  impl_->StopServer();
}

std::string SimHost::SlavePath() const {
  if (!impl_->options.linkPath.empty()) return impl_->options.linkPath;
  std::lock_guard lock(impl_->mu);
  return impl_->slavePath;
}

int SimHost::BoardRate() const {
  std::lock_guard lock(impl_->mu);
  return impl_->board.Rate();
}

void SimHost::SetBoardRate(int rate) {
  std::lock_guard lock(impl_->mu);
  impl_->board.SetRate(rate);
}

ServoState SimHost::Servo() const {
  std::lock_guard lock(impl_->mu);
  return impl_->servo;
}

void SimHost::SetServo(const ServoState& state) {
  std::lock_guard lock(impl_->mu);
  impl_->servo = state;
}

void SimHost::SetFault(Fault fault, int command, int times) {
  std::lock_guard lock(impl_->mu);
  impl_->faults.Set(fault, command, times);
}

void SimHost::ClearFaults() {
  std::lock_guard lock(impl_->mu);
  impl_->faults.Clear();
}

std::vector<LogEntry> SimHost::Log() const {
  std::lock_guard lock(impl_->mu);
  return impl_->log;
}

void SimHost::ClearLog() {
  std::lock_guard lock(impl_->mu);
  impl_->log.clear();
}

std::uint8_t SimHost::Memory(int address) const {
  std::lock_guard lock(impl_->mu);
  return impl_->board.Peek(address);
}

void SimHost::Vanish() {
  std::lock_guard lock(impl_->lifecycle);
  impl_->StopServer();
}

void SimHost::Reappear() {
  std::lock_guard lock(impl_->lifecycle);
  impl_->StopServer();
  {
    // A board that comes back has been powered off: memory cleared, power-up line rate.
    std::lock_guard state(impl_->mu);
    impl_->board = BoardModel(impl_->options.boardRate);
  }
  impl_->Start();
}

}  // namespace palvek::sim
