// The answer parser against any stream of bytes: nothing is ever delivered
// with more data than the buffer holds, and after any garbage a request's
// restart lets a valid answer through intact.
#include "fuzz/fuzz_check.h"
#include "net/answer_parser.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// A valid answer shaped by the first bytes of the input.
std::string ValidAnswer(const uint8_t* in, size_t size) {
    uint8_t shape[8] = {};
    std::memcpy(shape, in, size < sizeof shape ? size : sizeof shape);
    const char letters[] = "cinpqs";
    int length = (shape[6] << 8 | shape[7]) % (kAnswerDataLimit + 1);
    std::string answer(kConfigMagic, sizeof kConfigMagic);
    answer.reserve(kConfigHeaderLength + length);
    answer += letters[shape[0] % 6];
    answer += static_cast<char>(shape[1] % 4);
    answer += static_cast<char>(shape[2]);
    answer += static_cast<char>(shape[3]);
    answer += static_cast<char>(shape[4]);
    answer += static_cast<char>(shape[5]);
    answer += static_cast<char>(shape[2] ^ shape[5]);
    answer += static_cast<char>(length >> 8);
    answer += static_cast<char>(length);
    for (int i = 0; i < length; ++i)
        answer += static_cast<char>(i * 7 + shape[0]);
    return answer;
}

void CheckDelivered(const TAnswerParser& parser) {
    FUZZ_CHECK(parser.Length >= 0 && parser.Length <= kAnswerDataLimit);
    FUZZ_CHECK(parser.State == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
    TAnswerParser parser;
    for (size_t i = 0; i < size; ++i) {
        if (parser.Feed(in[i]))
            CheckDelivered(parser);
    }

    const std::string answer = ValidAnswer(in, size);
    parser.Restart();
    for (size_t i = 0; i < answer.size(); ++i) {
        bool delivered = parser.Feed(static_cast<uint8_t>(answer[i]));
        FUZZ_CHECK(delivered == (i + 1 == answer.size()));
    }
    CheckDelivered(parser);
    const uint8_t* a = reinterpret_cast<const uint8_t*>(answer.data());
    FUZZ_CHECK(parser.Kind == a[5]);
    FUZZ_CHECK(parser.Class == a[6]);
    FUZZ_CHECK(parser.Selector == a[7]);
    FUZZ_CHECK(parser.Command == (a[8] << 8 | a[9]));
    FUZZ_CHECK(parser.Status == (a[10] << 8 | a[11]));
    FUZZ_CHECK(parser.Length == (a[12] << 8 | a[13]));
    FUZZ_CHECK(std::memcmp(parser.Data, a + kConfigHeaderLength, parser.Length) == 0);
    return 0;
}
