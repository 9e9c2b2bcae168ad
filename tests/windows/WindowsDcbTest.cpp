#include <gtest/gtest.h>

#include "serial/windows/WindowsCommDevice.h"
#include "serial/windows/WindowsDcb.h"

namespace palvek::os_windows {
namespace {

struct FlowCase {
  const char* mode;
  std::uint32_t flags;
  DWORD ctsFlow, dsrFlow, dtrControl, rtsControl, outX, inX;
};

// The flag words the component writes for each flow-control mode must land in the DCB's bit
// fields exactly; a shifted bit would silently change the handshake on a real port.
TEST(WindowsDcb, FlagWordsLandInTheirBitFields) {
  const FlowCase cases[] = {
      {"RtsCts", 0x2017, 1, 0, 1, 2, 0, 0},       {"DtrDsr", 0x102B, 0, 1, 2, 1, 0, 0},
      {"XonXoff", 0x1313, 0, 0, 1, 1, 1, 1},      {"HalfHigh", 0x0013, 0, 0, 1, 0, 0, 0},
      {"HalfLow/None", 0x1013, 0, 0, 1, 1, 0, 0},
  };
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.mode);
    CommLineSettings s;
    s.Flags = c.flags;
    DCB dcb{};
    ToDcb(s, dcb);
    EXPECT_EQ(dcb.fBinary, 1u);
    EXPECT_EQ(dcb.fParity, 1u);
    EXPECT_EQ(dcb.fOutxCtsFlow, c.ctsFlow);
    EXPECT_EQ(dcb.fOutxDsrFlow, c.dsrFlow);
    EXPECT_EQ(dcb.fDtrControl, c.dtrControl);
    EXPECT_EQ(dcb.fRtsControl, c.rtsControl);
    EXPECT_EQ(dcb.fOutX, c.outX);
    EXPECT_EQ(dcb.fInX, c.inX);
    EXPECT_EQ(dcb.fDsrSensitivity | dcb.fTXContinueOnXoff | dcb.fErrorChar | dcb.fNull |
                  dcb.fAbortOnError | dcb.fDummy2,
              0u);
    EXPECT_EQ(FromDcb(dcb).Flags, c.flags);
  }
}

TEST(WindowsDcb, EveryFieldRoundTrips) {
  static_assert(sizeof(DCB) == 28, "the record's length field is the DCB's size");
  CommLineSettings s;
  s.BaudRate = 1'250'000;
  s.Flags = 0x7FFF | (0x1234u << 15);  // every flag bit and some of the reserved ones
  s.wReserved = 0x0102;
  s.XonLim = 512;
  s.XoffLim = 250;
  s.ByteSize = 7;
  s.Parity = 2;
  s.StopBits = 2;
  s.XonChar = 17;
  s.XoffChar = 19;
  s.ErrorChar = '?';
  s.EofChar = 26;
  s.EvtChar = '\n';
  s.wReserved1 = 0x0304;
  DCB dcb{};
  ToDcb(s, dcb);
  EXPECT_EQ(dcb.DCBlength, 28u);
  EXPECT_EQ(dcb.BaudRate, 1'250'000u);
  EXPECT_EQ(dcb.XonLim, 512);
  EXPECT_EQ(dcb.XoffLim, 250);
  EXPECT_EQ(dcb.ByteSize, 7);
  EXPECT_EQ(dcb.Parity, EVENPARITY);
  EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
  EXPECT_EQ(FromDcb(dcb), s);
}

TEST(WindowsDevice, LossCodesAreTheDevicesNotAPurges) {
  for (unsigned long code : {5ul, 22ul, 31ul, 1167ul, 1617ul})
    EXPECT_TRUE(IsDeviceLoss(code)) << code;
  // 995 also ends a request that a purge aborted; 996/997 are an operation still running.
  for (unsigned long code : {0ul, 87ul, 995ul, 996ul, 997ul})
    EXPECT_FALSE(IsDeviceLoss(code)) << code;
}

}  // namespace
}  // namespace palvek::os_windows
