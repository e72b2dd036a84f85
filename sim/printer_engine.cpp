/*
 * Interprets the bytes a host sends to the simulated printer. Feed gathers them in pending_ until
 * CommandLength sees a whole command, Execute acts on it, and Reply formats any answer with the
 * fault options applied. Setup state (inSetup_, storedModel_) lasts across Feed calls; leaving
 * setup sets restartPending_, which ends the current Feed and holds until TakeRestart reads it.
 * Every byte goes to received_, printable ones to printed_.
 */
#include "sim/printer_engine.h"

namespace sim {

namespace {

const unsigned char kDle = 0x10, kDc4 = 0x14, kGs = 0x1D;
// The literal contains a zero byte, so it is always used with the explicit length 5.
const char kIdentifyCommand[] = "\x10\x14\x12\x00\x03";
const char kSettingModel = 0x7F;
// The header byte of the name reply: the host sorts it as a reply text.
const char kNameHeader = 0x5F;
const size_t kOverlongTextLength = 1100;

std::string Bytes(const char* text, size_t length) {
    return std::string(text, length);
}

} // namespace

const char kStatusBlock[4] = {0x14, 0x00, 0x00, 0x0F};

const char* ModelName(int model) {
    switch (model) {
    case kModelIII:
        return "KV-X7310III";
    case kModelIV:
        return "KV-X7310IV";
    default:
        return "KV-X7310V";
    }
}

PrinterEngine::PrinterEngine(const PrinterOptions& options) : options_(options) {}

std::string PrinterEngine::IdleOutput() const {
    if (options_.EndlessStatusAfterRestart && restarts_ > 0 && !options_.Silent)
        return std::string(kStatusBlock, sizeof kStatusBlock);
    return std::string();
}

bool PrinterEngine::TakeRestart() {
    bool restarted = restartPending_;
    restartPending_ = false;
    return restarted;
}

// How many bytes the command at the front of pending_ has, or 0 while too
// few have arrived to tell.
size_t PrinterEngine::CommandLength() const {
    const unsigned char first = pending_[0];
    if (first != kDle && first != kGs)
        return 1;
    if (pending_.size() < 2)
        return 0;
    const unsigned char second = pending_[1];
    if (first == kDle)
        return second == kDc4 ? 5 : 1;
    if (second == 'I')
        return 3;
    if (second != '(')
        return 2;
    if (pending_.size() < 5)
        return 0;
    // GS ( E pL pH: pL + 256 pH bytes follow pH.
    size_t count = static_cast<unsigned char>(pending_[3]) +
                   256 * static_cast<size_t>(static_cast<unsigned char>(pending_[4]));
    // Count bytes 03 00 give 5 + 3 = 8 bytes.
    return 5 + count;
}

std::string PrinterEngine::Feed(const void* bytes, size_t length) {
    const char* data = static_cast<const char*>(bytes);
    received_.append(data, length);
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        pending_.push_back(data[i]);
        size_t need = CommandLength();
        if (need == 0 || pending_.size() < need)
            continue;
        std::string command;
        // The swap leaves pending_ empty for the next command.
        command.swap(pending_);
        Execute(command, out);
        if (restartPending_) {
            // The rest of what arrived meets a printer that is restarting.
            pending_.clear();
            break;
        }
    }
    return out;
}

void PrinterEngine::Execute(const std::string& command, std::string& out) {
    const unsigned char first = command[0];
    if (first == kDle) {
        if (command == Bytes(kIdentifyCommand, 5)) {
            ++identifies_;
            const char* name = options_.WrongIdentify ? "KV-X7300V" : ModelName(options_.Model);
            Reply(std::string("\x37\x4D\x43") + name + '\0', out);
        }
        return;
    }
    if (first == kGs) {
        if (command == "\x1D\x49\x43") {
            std::string name =
                options_.NameText.empty() ? ModelName(options_.Model) : options_.NameText;
            if (options_.OverlongNameText)
                name.append(kOverlongTextLength, 'N');
            Reply(kNameHeader + name + '\0', out);
            return;
        }
        // Needs at least one body byte; a GS ( E with count 0 is ignored.
        if (command.size() < 6 || command[1] != '(' || command[2] != 'E')
            return;
        const std::string body = command.substr(5);
        if (body == "\x01IN") {
            inSetup_ = true;
            Reply(Bytes("\x37\x20\x00", 3), out);
        } else if (body == Bytes("\x06\x7F", 2)) {
            std::string reply = "\x37\x27\x31\x32\x37\x1F";
            bool chosen = options_.ReadBackByte >= 0 && restarts_ > 0;
            // The model digit is '0' plus the model: kModelIV gives '2'. Once the printer has
            // restarted, a ReadBackByte of 0 or more replaces it.
            reply += static_cast<char>(chosen ? options_.ReadBackByte : '0' + options_.Model);
            reply += '\0';
            Reply(reply, out);
        } else if (inSetup_ && body.size() == 4 && body[0] == 0x05 && body[1] == kSettingModel) {
            // Needs a 4-byte body; the value is body[2].
            storedModel_ = static_cast<unsigned char>(body[2]);
        } else if (inSetup_ && body == "\x02OUT") {
            // Only 0 through 2 become the model; -1 (nothing written) or any other value keeps the
            // old one. Leaving setup always restarts.
            if (storedModel_ >= kModelV && storedModel_ <= kModelIV && !options_.RefuseNewModel)
                options_.Model = storedModel_;
            storedModel_ = -1;
            inSetup_ = false;
            restartPending_ = true;
            ++restarts_;
        }
        return;
    }
    // Anything else is text to print; the NUL that ends the test text is not.
    if (first != 0x00)
        printed_ += command;
}

// Order matters: Silent sends nothing, and after a restart the endless-status mode sends a status
// block instead. Garbage runs before the XOFF/XON insertion, so those two bytes survive: 37 20 00
// becomes 37 13 20 11 00.
void PrinterEngine::Reply(std::string text, std::string& out) const {
    if (options_.Silent)
        return;
    if (options_.EndlessStatusAfterRestart && restarts_ > 0) {
        out += IdleOutput();
        return;
    }
    if (options_.Garbage) {
        // Bytes the host reads as one-byte blocks of no meaning.
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char>(0xA0 + i % 16);
    }
    if (options_.XonXoffInReplies && text.size() >= 2) {
        text.insert(1, 1, '\x13');
        text.insert(text.size() - 1, 1, '\x11');
    }
    if (options_.StatusBeforeReplies)
        out.append(kStatusBlock, sizeof kStatusBlock);
    out += text;
}

} // namespace sim
