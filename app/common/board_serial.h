// The serial number of an encoder board through kqcheck, for the production
// log's board field (read once by the start form).
#pragma once
#include <cstdint>
#include <string_view>

constexpr int32_t kUnreadableBoardSerial = -1;

// The board's serial number, or kUnreadableBoardSerial when the board cannot
// be read or kqcheck cannot be loaded (as when the encoder manager it needs is
// missing): the station goes on without a board. `library` is the name
// bound; tests name another.
int32_t ReadBoardSerialNumber(int32_t index, std::string_view library = "kqcheck");
