/*
 * Translates the component's line settings into the DCB that SetCommState takes, and back from the
 * one GetCommState fills in. The component packs its flags into one 32-bit word, so each flag is
 * picked out by its mask on the way out and put back by the same mask on the way in; the other
 * members are copied straight across. The two functions mirror each other: a member handled in one
 * needs its counterpart in the other, or settings that are read, changed and written back lose it.
 */
#include "serial/windows/WindowsDcb.h"

namespace palvek::os_windows {

namespace {
// Gives 0 or 1 rather than the masked value, because most DCB flags are one bit wide: storing a
// masked 4 in such a field would keep its lowest bit and leave 0.
constexpr DWORD Bit(std::uint32_t flags, std::uint32_t bit) {
  return (flags & bit) != 0 ? 1 : 0;
}
}  // namespace

void ToDcb(const CommLineSettings& s, DCB& dcb) {
  using namespace commflag;
  dcb.DCBlength = sizeof(DCB);
  dcb.BaudRate = s.BaudRate;
  dcb.fBinary = Bit(s.Flags, kBinary);
  dcb.fParity = Bit(s.Flags, kParity);
  dcb.fOutxCtsFlow = Bit(s.Flags, kOutxCtsFlow);
  dcb.fOutxDsrFlow = Bit(s.Flags, kOutxDsrFlow);
  dcb.fDtrControl = DtrControl(s.Flags);
  dcb.fDsrSensitivity = Bit(s.Flags, kDsrSensitivity);
  dcb.fTXContinueOnXoff = Bit(s.Flags, kTxContinueOnXoff);
  dcb.fOutX = Bit(s.Flags, kOutX);
  dcb.fInX = Bit(s.Flags, kInX);
  dcb.fErrorChar = Bit(s.Flags, kErrorChar);
  dcb.fNull = Bit(s.Flags, kNull);
  dcb.fRtsControl = RtsControl(s.Flags);
  dcb.fAbortOnError = Bit(s.Flags, kAbortOnError);
  // Bits 15 to 31 are carried along unread, so that settings written back keep them. The shift
  // leaves 17 bits, the width of fDummy2.
  dcb.fDummy2 = s.Flags >> 15;
  dcb.wReserved = s.wReserved;
  dcb.XonLim = s.XonLim;
  dcb.XoffLim = s.XoffLim;
  dcb.ByteSize = s.ByteSize;
  dcb.Parity = s.Parity;
  dcb.StopBits = s.StopBits;
  dcb.XonChar = s.XonChar;
  dcb.XoffChar = s.XoffChar;
  dcb.ErrorChar = s.ErrorChar;
  dcb.EofChar = s.EofChar;
  dcb.EvtChar = s.EvtChar;
  dcb.wReserved1 = s.wReserved1;
}

CommLineSettings FromDcb(const DCB& dcb) {
  using namespace commflag;
  CommLineSettings s;
  s.BaudRate = dcb.BaudRate;
  std::uint32_t flags = 0;
  if (dcb.fBinary) flags |= kBinary;
  if (dcb.fParity) flags |= kParity;
  if (dcb.fOutxCtsFlow) flags |= kOutxCtsFlow;
  if (dcb.fOutxDsrFlow) flags |= kOutxDsrFlow;
  // A two-bit value, moved into place whole: testing it for non-zero like its neighbours would
  // turn DTR_CONTROL_HANDSHAKE (2) into DTR_CONTROL_ENABLE (1). fRtsControl below is treated
  // alike.
  flags |= static_cast<std::uint32_t>(dcb.fDtrControl & 3u) << kDtrControlShift;
  if (dcb.fDsrSensitivity) flags |= kDsrSensitivity;
  if (dcb.fTXContinueOnXoff) flags |= kTxContinueOnXoff;
  if (dcb.fOutX) flags |= kOutX;
  if (dcb.fInX) flags |= kInX;
  if (dcb.fErrorChar) flags |= kErrorChar;
  if (dcb.fNull) flags |= kNull;
  flags |= static_cast<std::uint32_t>(dcb.fRtsControl & 3u) << kRtsControlShift;
  if (dcb.fAbortOnError) flags |= kAbortOnError;
  flags |= static_cast<std::uint32_t>(dcb.fDummy2) << 15;
  s.Flags = flags;
  s.wReserved = dcb.wReserved;
  s.XonLim = dcb.XonLim;
  s.XoffLim = dcb.XoffLim;
  s.ByteSize = dcb.ByteSize;
  s.Parity = dcb.Parity;
  s.StopBits = dcb.StopBits;
  s.XonChar = dcb.XonChar;
  s.XoffChar = dcb.XoffChar;
  s.ErrorChar = dcb.ErrorChar;
  s.EofChar = dcb.EofChar;
  s.EvtChar = dcb.EvtChar;
  s.wReserved1 = dcb.wReserved1;
  return s;
}

}  // namespace palvek::os_windows
