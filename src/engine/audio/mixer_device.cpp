/*
 * Builds mono float clips, computes volumes through a tree of mixer groups, and stands in for a
 * sound device without producing sound. Clips come out silent, synthesized or decoded from WAVE
 * data. The null device reads a clip's name and length and its group's gain when a play starts,
 * then only counts time until Update or Stop ends it. Its play records and its list of sounding
 * plays are separate, so clearing the first does not stop the second.
 */
#include "engine/audio/mixer_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

#include "engine/io/atomic_file.h"

namespace Engine {

// ---- clips ----

std::shared_ptr<const AudioClip> AudioClip::Silent(std::string name, double lengthSeconds) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->lengthSeconds = std::max(0.0, lengthSeconds);
    return clip;
}

std::shared_ptr<const AudioClip> AudioClip::Tone(std::string name, double lengthSeconds,
                                                 double frequencyHz, float amplitude,
                                                 int sampleRate) {
    if (sampleRate <= 0)
        throw std::invalid_argument("AudioClip::Tone: sample rate must be positive");
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = sampleRate;
    // The count is rounded down and the length is then recomputed from it, so the two agree:
    // 0.0001 s at 44100 Hz gives 4 samples, about 0.00009 s.
    const auto count = static_cast<std::size_t>(std::max(0.0, lengthSeconds) * sampleRate);
    clip->samples.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        clip->samples[i] =
            amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequencyHz *
                                                    static_cast<double>(i) / sampleRate));
    clip->lengthSeconds = static_cast<double>(count) / sampleRate;
    return clip;
}

namespace {

// Reads little-endian whatever the host's byte order. The caller must ensure that four bytes exist
// at `at`. The unsigned char casts stop bytes of 0x80 and above from being sign-extended.
std::uint32_t U32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t U16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

std::shared_ptr<const AudioClip> WavFail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return nullptr;
}

}  // namespace

// Walks the chunks to find the format and the sample data, in either order, then averages the
// channels of each frame into one sample. Each failure returns null and, when `error` is given,
// puts the reason there.
std::shared_ptr<const AudioClip> AudioClip::LoadWav(std::string name,
                                                    const std::filesystem::path& file,
                                                    std::string* error) {
    ReadResult read = ReadFile(file, 256u * 1024u * 1024u);
    if (!read) return WavFail(error, read.error);
    const std::string& b = read.bytes;
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return WavFail(error, file.string() + " is not a WAVE file");

    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    bool haveFmt = false;
    std::size_t dataAt = 0, dataSize = 0;
    bool haveData = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t size = U32(b, at + 4);
        const std::size_t body = at + 8;
        // Comparing with the bytes that remain, rather than adding size to body, cannot overflow;
        // body never exceeds the file size here.
        if (size > b.size() - body) return WavFail(error, file.string() + ": truncated chunk");
        if (b.compare(at, 4, "fmt ") == 0 && size >= 16) {
            format = U16(b, body);
            channels = U16(b, body + 2);
            rate = U32(b, body + 4);
            bits = U16(b, body + 14);
            // The sub-format occupies bytes 24 and 25 of the chunk, hence the minimum of 26.
            if (format == 0xFFFE && size >= 26)
                format = U16(b, body + 24);  // extensible: sub-format
            haveFmt = true;
        } else if (b.compare(at, 4, "data") == 0) {
            dataAt = body;
            dataSize = size;
            haveData = true;
        }
        // Chunks are padded to an even size: a 5-byte body is followed by one byte that its size
        // does not count.
        at = body + size + (size & 1u);
    }
    if (!haveFmt || !haveData) return WavFail(error, file.string() + ": missing fmt or data chunk");
    const bool isFloat = format == 3 && bits == 32;
    const bool isPcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    // Passing these checks also guarantees that the divisions below have nonzero divisors and that
    // the rate fits in int.
    if ((!isFloat && !isPcm) || channels == 0 || rate == 0 || rate > 768000)
        return WavFail(error, file.string() + ": unsupported sample format");

    const std::size_t bytesPerSample = bits / 8u;
    const std::size_t frameBytes = bytesPerSample * channels;
    // An incomplete last frame is dropped: 10 bytes of 16-bit stereo, at 4 bytes per frame, give 2
    // frames.
    const std::size_t frames = dataSize / frameBytes;
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = static_cast<int>(rate);
    clip->samples.resize(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        double sum = 0.0;
        for (std::size_t c = 0; c < channels; ++c) {
            const std::size_t at = dataAt + f * frameBytes + c * bytesPerSample;
            double v = 0.0;
            if (isFloat) {
                float x;
                const std::uint32_t raw = U32(b, at);
                std::memcpy(&x, &raw, sizeof x);
                // One NaN or infinity would otherwise spoil the whole frame's average, so it
                // counts as silence.
                v = std::isfinite(x) ? x : 0.0f;
            } else if (bits == 8) {
                // 8-bit samples are unsigned with silence at 128, so 0 becomes -1 and 255 about
                // 0.99; the wider integer formats are signed.
                v = (static_cast<unsigned char>(b[at]) - 128) / 128.0;
            } else if (bits == 16) {
                v = static_cast<std::int16_t>(U16(b, at)) / 32768.0;
            } else if (bits == 24) {
                std::int32_t x = static_cast<unsigned char>(b[at]) |
                                 static_cast<unsigned char>(b[at + 1]) << 8 |
                                 static_cast<unsigned char>(b[at + 2]) << 16;
                // Extends the sign of the 24-bit value: 0xFFFFFF is 16777215, less 16777216 gives
                // -1.
                if (x & 0x800000) x -= 0x1000000;
                v = x / 8388608.0;
            } else {
                v = static_cast<std::int32_t>(U32(b, at)) / 2147483648.0;
            }
            sum += v;
        }
        // Float data may exceed full scale, so the average is clamped.
        clip->samples[f] = static_cast<float>(std::clamp(sum / channels, -1.0, 1.0));
    }
    clip->lengthSeconds = static_cast<double>(frames) / rate;
    return clip;
}

// ---- levels ----

float DecibelsToLinear(float dB) {
    // 0 dB gives 1, and -20 dB gives 0.1.
    return std::pow(10.0f, dB / 20.0f);
}
float LinearToDecibels(float linear) {
    return 20.0f * std::log10(linear);
}

// ---- mixer ----

AudioMixerGroup::AudioMixerGroup(std::string name, std::shared_ptr<AudioMixerGroup> parent)
    : name_(std::move(name)), parent_(std::move(parent)) {}

// NaN would pass through the clamp unchanged, so it is turned into the minimum volume first.
void AudioMixerGroup::SetVolumeDb(float dB) {
    volumeDb_ = std::isnan(dB) ? kMinVolumeDb : std::clamp(dB, kMinVolumeDb, kMaxVolumeDb);
}

// Multiplies the gains from this group up to its root: -20 dB under a parent at -20 dB gives 0.1 *
// 0.1 = 0.01.
float AudioMixerGroup::LinearGain() const {
    float gain = 1.0f;
    for (const AudioMixerGroup* g = this; g != nullptr; g = g->parent_.get())
        gain *= DecibelsToLinear(g->volumeDb_);
    return gain;
}

AudioMixer::AudioMixer(std::string name) : name_(std::move(name)) {
    // Master must be added first, because AddGroup accepts only a parent that is already in this
    // mixer.
    auto master = AddGroup("Master", nullptr, "Master");
    AddGroup("BGM", master, "BGM");
    AddGroup("SFX", master, "SFX");
}

// All checks come before the first change, so a call they reject leaves the mixer as it was. An
// empty exposedParameter makes a group that SetFloat and GetFloat cannot reach.
std::shared_ptr<AudioMixerGroup> AudioMixer::AddGroup(std::string name,
                                                      std::shared_ptr<AudioMixerGroup> parent,
                                                      std::string exposedParameter) {
    if (FindGroup(name))
        throw std::invalid_argument("AudioMixer: duplicate group \"" + name + "\"");
    if (!exposedParameter.empty()) {
        for (const Exposed& e : exposed_)
            if (e.name == exposedParameter)
                throw std::invalid_argument("AudioMixer: duplicate parameter \"" +
                                            exposedParameter + "\"");
    }
    if (parent && std::find(groups_.begin(), groups_.end(), parent) == groups_.end())
        throw std::invalid_argument("AudioMixer: parent of \"" + name +
                                    "\" belongs to another mixer");
    auto group = std::make_shared<AudioMixerGroup>(std::move(name), std::move(parent));
    groups_.push_back(group);
    if (!exposedParameter.empty()) exposed_.push_back({std::move(exposedParameter), group});
    return group;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::FindGroup(std::string_view name) const {
    for (const auto& g : groups_)
        if (g->Name() == name) return g;
    return nullptr;
}

bool AudioMixer::SetFloat(std::string_view name, float dB) {
    for (Exposed& e : exposed_) {
        if (e.name == name) {
            e.group->SetVolumeDb(dB);
            return true;
        }
    }
    return false;
}

// Reports the group's stored level, which SetVolumeDb may have clamped. For an unknown name, `out`
// is left untouched.
bool AudioMixer::GetFloat(std::string_view name, float& out) const {
    for (const Exposed& e : exposed_) {
        if (e.name == name) {
            out = e.group->VolumeDb();
            return true;
        }
    }
    return false;
}

// ---- null device ----

AudioPlayId NullAudioDevice::Play(const AudioPlayRequest& request) {
    if (!request.clip) return 0;
    // The records form a ring. Until it is full, the new slot is the one at index made_; after
    // that the oldest record is overwritten. With 4 slots, play number 5 (from 0) lands in slot 1.
    if (kept_.size() < kKeptPlays) kept_.emplace_back();
    // Assigned field by field, so a reused slot keeps its strings' storage.
    PlayRecord& r = kept_[made_ % kKeptPlays];
    r.id = nextId_++;
    r.clipName = request.clip->name;
    r.volume = request.volume;
    if (request.group)
        r.groupName = request.group->Name();
    else
        r.groupName.clear();
    // The gain is taken once, at the start; later volume changes do not alter the record.
    r.effectiveGain = request.volume * (request.group ? request.group->LinearGain() : 1.0f);
    r.loop = request.loop;
    r.oneShot = request.oneShot;
    r.length = request.clip->lengthSeconds;
    ++made_;
    if (auto it = counts_.find(r.clipName); it != counts_.end())
        ++it->second;
    else
        counts_.emplace(r.clipName, 1);
    // Ids only grow, so appending keeps the list in id order.
    if (r.loop || r.length > 0.0) active_.push_back({r.id, 0.0, r.length, r.loop});
    return r.id;
}

// `n` counts plays from 0 since the last ClearRecords. With 4 slots and 10 plays made, 6 to 9 can
// still be read, while 5 gives null because its slot was reused.
const NullAudioDevice::PlayRecord* NullAudioDevice::PlayAt(std::uint64_t n) const {
    if (n >= made_ || made_ - n > kept_.size()) return nullptr;
    return &kept_[n % kKeptPlays];
}

std::vector<NullAudioDevice::Sounding>::const_iterator NullAudioDevice::FindSounding(
    AudioPlayId id) const {
    // The binary search depends on active_ being sorted by id, which appending and erasing
    // preserve.
    auto it = std::lower_bound(active_.begin(), active_.end(), id,
                               [](const Sounding& s, AudioPlayId v) { return s.id < v; });
    return it != active_.end() && it->id == id ? it : active_.end();
}

// An id that has already ended or was never given out is ignored.
void NullAudioDevice::Stop(AudioPlayId id) {
    if (auto it = FindSounding(id); it != active_.end()) active_.erase(it);
}

bool NullAudioDevice::IsPlaying(AudioPlayId id) const {
    return FindSounding(id) != active_.end();
}

void NullAudioDevice::Update(double seconds) {
    for (Sounding& s : active_) s.elapsed += seconds;
    // Looping plays last until Stop; others end once their elapsed time reaches the clip's length.
    std::erase_if(active_, [](const Sounding& s) { return !s.loop && s.elapsed >= s.length; });
}

// Counts every play since the last ClearRecords, including those whose records have been
// overwritten.
std::size_t NullAudioDevice::CountPlays(std::string_view clipName) const {
    const auto it = counts_.find(clipName);
    return it == counts_.end() ? 0 : it->second;
}

// kept_ and made_ must be reset together, since Play derives the slot from made_. Sounding plays
// and nextId_ are left alone, so current sounds carry on and ids keep growing.
void NullAudioDevice::ClearRecords() {
    kept_.clear();
    counts_.clear();
    made_ = 0;
}

}  // namespace Engine
