/*
 * Turns one discovery answer into an ONENIC and judges it. Window reads fields at fixed offsets
 * and zero-fills any bytes past the datagram's length, so a short datagram gives zeroed fields
 * instead of a read past its end. JudgeNicAnswer checks the sender's port and the pairing before
 * it builds the record, then applies NicAccepted. AcceptedNicAnswer wraps it so that *nic is
 * written only on acceptance.
 */
#include "net/nic_record.h"

#include <cstring>

namespace {

// The answer's bytes from offset on, as many as wanted; those past the
// datagram's end stay zero.
struct Window {
    const BYTE* Datagram;
    int Length;

    void Copy(void* out, int offset, int count) const {
        std::memset(out, 0, count);
        // When offset is at or past the end, available is zero or negative and out stays all zero.
        // For example, Length 20, offset 18, count 4 copies two bytes and leaves two zero.
        int available = Length - offset;
        if (available > 0)
            std::memcpy(out, Datagram + offset, available < count ? available : count);
    }
    uint32_t BigEndian32(int offset) const {
        BYTE b[4];
        Copy(b, offset, 4);
        // Bytes 01 02 03 04 give 0x01020304.
        return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    }
    uint16_t BigEndian16(int offset) const {
        BYTE b[2];
        Copy(b, offset, 2);
        return static_cast<uint16_t>(b[0] << 8 | b[1]);
    }
};

constexpr int kData = kConfigHeaderLength; // data offset d is datagram offset 14 + d

} // namespace

ONENIC NicRecordFrom(const BYTE* datagram, int length, uint32_t sender) {
    const Window in{datagram, length};
    ONENIC nic = {};
    nic.Address = sender;
    // Status comes from the header at datagram offset 10, before the data area.
    nic.Status = in.BigEndian16(10);
    in.Copy(nic.Name, kData, sizeof nic.Name);
    nic.Value1 = in.BigEndian32(kData + 32);
    nic.HardwareVersion = in.BigEndian16(kData + 36);
    nic.SoftwareVersion = in.BigEndian16(kData + 38);
    in.Copy(nic.MacAddress, kData + 40, sizeof nic.MacAddress);
    nic.Value2 = in.BigEndian32(kData + 46);
    nic.Value3 = in.BigEndian32(kData + 50);
    // For any other status the extension fields keep the zeros from the record's initialisation.
    if (nic.Status == kStatusExtended) {
        in.Copy(nic.ExtensionBytes, kData + 54, sizeof nic.ExtensionBytes);
        nic.ExtensionValue = in.BigEndian32(kData + 58);
        nic.Extended = nic.ExtensionBytes[1] == 2 ? 1 : 0;
    }
    return nic;
}

bool NicAccepted(const ONENIC& nic) {
    if (nic.Status == kStatusBasic)
        return nic.Name[0] == 'N' && nic.Name[1] == 'Q';
    if (nic.Status == kStatusExtended)
        return (nic.ExtensionValue & 0x04) != 0;
    return false;
}

NicVerdict JudgeNicAnswer(const BYTE* datagram, int length, const BYTE* request, uint32_t sender,
                          uint16_t senderPort, ONENIC* nic) {
    if (senderPort != kConfigPort || !PairsWithRequest(datagram, length, request))
        return NicVerdict::NotAnAnswer;
    *nic = NicRecordFrom(datagram, length, sender);
    return NicAccepted(*nic) ? NicVerdict::Accepted : NicVerdict::Dropped;
}

bool AcceptedNicAnswer(const BYTE* datagram, int length, const BYTE* request, uint32_t sender,
                       uint16_t senderPort, ONENIC* nic) {
    ONENIC record;
    // A local record, so *nic is left unchanged on NotAnAnswer or Dropped.
    if (JudgeNicAnswer(datagram, length, request, sender, senderPort, &record) !=
        NicVerdict::Accepted)
        return false;
    *nic = record;
    return true;
}
