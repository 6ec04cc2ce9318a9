#include "common/board_serial.h"

#include "libs/kqcheck/kqcheck.h"
#include "platform/vb_error.h"
#include "platform/win_dll.h"

int32_t ReadBoardSerialNumber(int32_t index, std::string_view library) {
  int32_t serial = kUnreadableBoardSerial, second = kUnreadableBoardSerial;
  try {
    // The result is not needed: every failure leaves the serial at -1.
    win::Bind<kqchk_GetSerialNo_fn>(library, "_kqchk_GetSerialNo@12")(index, &serial, &second);
  } catch (const vb::RuntimeError&) {
    return kUnreadableBoardSerial;
  }
  return serial;
}
