// A second program holding a port: opens it with the board link's settings and keeps it until
// its stdin closes. Each line "probe" on stdin runs one board transaction and answers "ok" or
// "failed", so a test can see that the holder's port still works.
#include <cstdio>
#include <iostream>
#include <string>

#include "board/BoardLine.h"
#include "board/BoardLink.h"
#include "serial/CommX.h"
#include "serial/PlainUiThread.h"
#include "tests/support/DiscardingMonitor.h"

int main(int argc, char** argv) {
  using namespace palvek;
  if (argc != 2) {
    std::cerr << "usage: palvek_port_holder <device path>\n";
    return 2;
  }
  PlainUiThread ui;
  TCommX comm(ui);
  test::DiscardingMonitor monitor;
  BoardLink board(comm, ui, monitor);
  comm.SetDevicePath(argv[1]);
  ConfigureBoardLine(comm);
  try {
    comm.Open();
  } catch (const ECommError& e) {
    std::cout << "failed " << e.what() << std::endl;
    return 1;
  }
  std::cout << "open" << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
    if (line != "probe") continue;
    Bytes reply;
    std::cout << (board.MemRead(reply, board::kConfigAddress, 2) ? "ok" : "failed") << std::endl;
  }
  comm.Close();
  return 0;
}
