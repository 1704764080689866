/*
 * Keeps a fixed table of codec descriptors and answers lookups by index, by payload type and by
 * codec description. Encoders and decoders are created through the matched row's factories, and
 * are null when no row matches or the row has no factory. The fallback concealment of AudioDecoder
 * also lives here.
 */
#include "media/voe/CodecRegistry.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace voe {

bool NameEquals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

CodecRegistry::CodecRegistry()
    : m_rows{&G711uDescriptor(),         &G711aDescriptor(),        &G711uStereoDescriptor(),
             &G711aStereoDescriptor(),    &SilkDescriptor(),         &AmrDescriptor(),
             &G729Descriptor(),           &ComfortNoise8kDescriptor(), &ComfortNoise16kDescriptor(),
             &ComfortNoise32kDescriptor(), &TelephoneEventDescriptor()}
{
}

const CodecDescriptor* CodecRegistry::At(int index) const
{
    return index >= 0 && index < Count() ? m_rows[size_t(index)] : nullptr;
}

const CodecDescriptor* CodecRegistry::ByPayloadType(int pltype) const
{
    // There is no early exit, so when rows share a payload type the last one wins; the result is
    // null when none matches.
    const CodecDescriptor* found = nullptr;
    for (const CodecDescriptor* d : m_rows)
        if (d->inst.pltype == pltype) found = d;
    return found;
}

const CodecDescriptor* CodecRegistry::Find(const CodecInst& inst) const
{
    // strnlen bounds the name by the array, so a plname without a terminator is still read no
    // further than its size.
    std::string_view name(inst.plname, strnlen(inst.plname, sizeof inst.plname));
    for (const CodecDescriptor* d : m_rows) {
        if (!NameEquals(name, d->inst.plname)) continue;
        if (NameEquals(name, "PCMU") || NameEquals(name, "PCMA")) {
            if ((inst.channels == 1) == (d->inst.channels == 1)) return d;
        } else if (NameEquals(name, "telephone-event")) {
            return d;
        } else if (inst.plfreq == d->inst.plfreq) {
            return d;
        }
    }
    return nullptr;
}

std::unique_ptr<AudioEncoder> CodecRegistry::CreateEncoder(const CodecInst& inst) const
{
    const CodecDescriptor* d = Find(inst);
    return d && d->create_encoder ? d->create_encoder(inst) : nullptr;
}

std::unique_ptr<AudioDecoder> CodecRegistry::CreateDecoder(const CodecInst& inst) const
{
    const CodecDescriptor* d = Find(inst);
    return d && d->create_decoder ? d->create_decoder(inst) : nullptr;
}

void AudioDecoder::Remember(const int16_t* pcm, size_t samples)
{
    // Keeps at most m_last's capacity, taken from the end of the block, and resets the fade so the
    // next concealment starts at half volume.
    size_t n = std::min(samples, sizeof m_last / sizeof m_last[0]);
    std::copy(pcm + (samples - n), pcm + samples, m_last);
    m_lastLen = n;
    m_concealed = 0;
}

// Repeats the last decoded audio, fading by half each time, then silence.
void AudioDecoder::Conceal(int16_t* out, size_t samples)
{
    ++m_concealed;
    int shift = m_concealed;
    for (size_t i = 0; i < samples; ++i)
        out[i] = (m_lastLen && shift < 8) ? int16_t(m_last[i % m_lastLen] >> shift) : 0;
}

} // namespace voe
