// The codec table: the descriptors of the eleven codecs, in table order.
#pragma once

#include "media/voe/AudioCodec.h"

#include <string_view>
#include <vector>

namespace voe {

class CodecRegistry {
public:
    CodecRegistry();

    int Count() const { return int(m_rows.size()); }
    // Null for a bad index.
    const CodecDescriptor* At(int index) const;
    // The last row with the payload type, or null.
    const CodecDescriptor* ByPayloadType(int pltype) const;

    // Creates a codec object by name (case-insensitive): PCMU/PCMA by channel
    // count, SILK/AMR/G729/CN by sampling rate. Null for names and rates
    // outside the table.
    std::unique_ptr<AudioEncoder> CreateEncoder(const CodecInst& inst) const;
    std::unique_ptr<AudioDecoder> CreateDecoder(const CodecInst& inst) const;

private:
    const CodecDescriptor* Find(const CodecInst& inst) const;
    std::vector<const CodecDescriptor*> m_rows;
};

bool NameEquals(std::string_view a, std::string_view b);

} // namespace voe
