// Log tag and message texts of the daemon client, each used as it stands.
#ifndef JOV_ADSPD_TEXTS_H
#define JOV_ADSPD_TEXTS_H

namespace jov {
namespace adspd {

constexpr char kTag[] = "ADSPD_LIB";

// Format arguments: the library's version, then the caller's.
constexpr char kVersionMismatch[] = "Library version (%d) does not match client version (%d).";
constexpr char kPayloadAllocFailed[] = "malloc failed. Unable to handle command response.";
// Format arguments: the required length, then the received one.
constexpr char kResponseTooShort[] = "Expected %d bytes, but only received %d bytes";
// Format arguments: the command being sent, the time it was given in ms.
constexpr char kSendTimedOut[] =
    "Sending command 0x%04X took more than %d ms; shutting the connection down";
// Format arguments: the bytes of the message received, the bytes it has
// (4 while its header is incomplete), and for the first the time it was given
// in ms.
constexpr char kMessageStalled[] =
    "Daemon stopped in the middle of a message (%u of %u bytes in %d ms); closing the connection";
constexpr char kMessageCut[] =
    "Daemon closed the connection in the middle of a message (%u of %u bytes)";
// Format argument: the reason the thread could not be started.
constexpr char kReceiveThreadFailed[] =
    "Unable to start the receive thread (%s); closing the connection";
// Format argument: the command as received, bit 15 included.
constexpr char kUnknownMessage[] = "Ignoring unknown message: cmd=0x%04X";

}  // namespace adspd
}  // namespace jov

#endif  // JOV_ADSPD_TEXTS_H
