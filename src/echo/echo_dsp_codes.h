// What the echo control asks of the DSP: the key of its key/value request
// (value 1 echo control on, 0 off) and the recognition control codes.
// jovaudio-check sends the same "off" request to prove the daemon answers.
#ifndef JOV_ECHO_DSP_CODES_H
#define JOV_ECHO_DSP_CODES_H

namespace jov {
namespace echo {

constexpr int kEchoControlKey = 2;
constexpr int kRecognitionPause = 2;
constexpr int kRecognitionResume = 3;

}  // namespace echo
}  // namespace jov

#endif  // JOV_ECHO_DSP_CODES_H
