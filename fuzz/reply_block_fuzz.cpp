// The reply-block sorter against any stream of reply bytes: every block has
// the kind of its first byte and that kind's shape, and nothing is written
// past the 1024-byte buffer.
#include "app/reply_blocks.h"
#include "fuzz/fuzz_check.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kReceiveBufferSize]);
    std::unique_ptr<ReplyBlock> block(new ReplyBlock(buffer.get()));
    for (size_t i = 0; i < size; ++i) {
        // The reader drops XON and XOFF before a block sees them.
        if (ClassifyResponseByte(in[i]) == 0)
            continue;
        int kind = block->Feed(in[i]);
        if (block->Overflowed()) {
            FUZZ_CHECK(kind == kReplyNone);
            block.reset(new ReplyBlock(buffer.get()));
            continue;
        }
        FUZZ_CHECK(block->Count() >= 1 && block->Count() <= kReceiveBufferSize);
        if (kind == kReplyNone)
            continue;
        const uint8_t* b = buffer.get();
        const int count = block->Count();
        FUZZ_CHECK(kind == ClassifyResponseByte(b[0]));
        switch (kind) {
        case kReplyStatus:
        case kReplyOther:
            FUZZ_CHECK(count == 1);
            break;
        case kReplyBlock4:
            FUZZ_CHECK(count == 4);
            break;
        case kReplyText:
            FUZZ_CHECK(b[count - 1] == 0);
            for (int j = 1; j < count - 1; ++j)
                FUZZ_CHECK(b[j] != 0);
            break;
        default:
            FUZZ_CHECK(false);
        }
        block.reset(new ReplyBlock(buffer.get()));
    }
    return 0;
}
