// A typed-message encoder and decoder of the tests' own, written from the wire format and not
// from the game's code, so the protocol tests check the server against an independent reading.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tw {

/// An encoder: entries appended in call order.
class Msg {
public:
    // An entry is a four-byte key, a tag and the value, so i8(12, 3) appends 00 00 00 0C 02 03.
    // Only the low eight bits of v are kept.
    Msg& i8(int32_t key, int v)
    {
        head(key, 2);
        b.push_back(uint8_t(v));
        return *this;
    }
    // Only the low 16 bits are kept. i16(-999, 1) appends FF FF FC 19 03 00 01.
    Msg& i16(int32_t key, int v)
    {
        head(key, 3);
        be(uint32_t(v), 2);
        return *this;
    }
    Msg& i32(int32_t key, int32_t v)
    {
        head(key, 4);
        be(uint32_t(v), 4);
        return *this;
    }
    // The length leaves out the closing zero byte: str(1, "Mai") appends 00 00 00 01 01 00 03 4D
    // 61 69 00. The length field has two bytes, so s must not exceed 65535 bytes.
    Msg& str(int32_t key, const std::string& s)
    {
        head(key, 1);
        be(uint32_t(s.size()), 2);
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return *this;
    }
    // Like str() but without a closing zero, and with the same limit of 65535 bytes. A nested
    // message is added by passing its b here.
    Msg& bin(int32_t key, const std::vector<uint8_t>& v)
    {
        head(key, 8);
        be(uint32_t(v.size()), 2);
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    /// Raw bytes, for hostile messages.
    Msg& raw(const std::vector<uint8_t>& v)
    {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }

    std::vector<uint8_t> b;

private:
    void head(int32_t key, uint8_t tag)
    {
        be(uint32_t(key), 4);
        b.push_back(tag);
    }
    // Writes the low n bytes, highest first: be(300, 2) appends 01 2C.
    void be(uint32_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            b.push_back(uint8_t(v >> (8 * i)));
    }
};

/// One decoded entry: its tag and the bytes of its value (for arrays: the element type and
/// the elements).
struct Entry {
    uint8_t tag = 0;
    // Stays 0 for anything but an array, which is how strings() and ints() tell that an entry is
    // not one.
    uint8_t elementType = 0;
    int count = 0;
    std::vector<uint8_t> value;
};

/// A strict decoder: false on anything truncated or unknown.
inline bool decode(const std::vector<uint8_t>& b, std::map<int32_t, Entry>& out)
{
    std::size_t p = 0;
    // Must hold before each read, as u16 and the indexing below do not check the bounds
    // themselves.
    auto need = [&](std::size_t n) { return p + n <= b.size(); };
    auto u16 = [&](std::size_t at) { return (int(b[at]) << 8) | b[at + 1]; };
    while (p < b.size()) {
        if (!need(5))
            return false;
        const int32_t key
            = int32_t((uint32_t(b[p]) << 24) | (uint32_t(b[p + 1]) << 16) | (uint32_t(b[p + 2]) << 8) | b[p + 3]);
        Entry e;
        e.tag = b[p + 4];
        p += 5;
        std::size_t size = 0;
        switch (e.tag) {
        case 1:
            if (!need(2))
                return false;
            size = std::size_t(u16(p));
            p += 2;
            // The extra byte is the closing zero, which must be there but is left out of the
            // stored value.
            if (!need(size + 1) || b[p + size] != 0)
                return false;
            e.value.assign(b.begin() + long(p), b.begin() + long(p + size));
            p += size + 1;
            break;
        // Tags 2 to 5 share the code under 5. Each sets the size only if it is still 0, so tag 3
        // sets 2 and falls through 4 and 5 unchanged.
        case 2:
            size = 1;
            [[fallthrough]];
        case 3:
            if (!size)
                size = 2;
            [[fallthrough]];
        case 4:
            if (!size)
                size = 4;
            [[fallthrough]];
        case 5:
            if (!size)
                size = 8;
            if (!need(size))
                return false;
            e.value.assign(b.begin() + long(p), b.begin() + long(p + size));
            p += size;
            break;
        case 8:
            if (!need(2))
                return false;
            size = std::size_t(u16(p));
            p += 2;
            if (!need(size))
                return false;
            e.value.assign(b.begin() + long(p), b.begin() + long(p + size));
            p += size;
            break;
        case 9: {
            if (!need(3))
                return false;
            e.elementType = b[p];
            e.count = u16(p + 1);
            p += 3;
            const std::size_t start = p;
            // An empty array is refused as malformed.
            if (e.count == 0)
                return false;
            // Strings have their own lengths, so they are walked one by one. Unlike a single
            // string, an element has no closing zero.
            if (e.elementType == 1) {
                for (int i = 0; i < e.count; ++i) {
                    if (!need(2))
                        return false;
                    const std::size_t n = std::size_t(u16(p));
                    if (!need(2 + n))
                        return false;
                    p += 2 + n;
                }
            } else if (e.elementType == 4) {
                if (!need(std::size_t(e.count) * 4))
                    return false;
                p += std::size_t(e.count) * 4;
            } else if (e.elementType == 6) {
                if (!need(std::size_t(e.count) * 4))
                    return false;
                p += std::size_t(e.count) * 4;
            } else {
                return false; // the server sends no other arrays
            }
            // The value starts after the element type and count, so readers find the first element
            // at offset 0.
            e.value.assign(b.begin() + long(start), b.begin() + long(p));
            break;
        }
        default:
            return false;
        }
        // emplace() does not overwrite, so the first of two entries with the same key is kept.
        out.emplace(key, std::move(e));
    }
    return true;
}

/// Read-side helpers over a decoded message.
struct View {
    std::map<int32_t, Entry> e;
    bool ok = false;

    // Empty bytes decode as a valid message without entries, so ok is also true for a nested
    // record that was absent. After a failure, e keeps the entries read before it.
    explicit View(const std::vector<uint8_t>& bytes) { ok = decode(bytes, e); }
    View() = default;

    bool has(int32_t k) const { return e.count(k) > 0; }
    // -1 stands for a missing key and for a tag that is not 2, 3 or 4, so it cannot be told from a
    // stored -1.
    int32_t num(int32_t k) const
    {
        const auto it = e.find(k);
        if (it == e.end())
            return -1;
        const auto& v = it->second.value;
        switch (it->second.tag) {
        case 2:
            // One byte reads as 0 to 255, without a sign, while the two-byte case below keeps it:
            // FF FF gives -1.
            return v[0];
        case 3:
            return int16_t((v[0] << 8) | v[1]);
        case 4:
            return int32_t((uint32_t(v[0]) << 24) | (uint32_t(v[1]) << 16) | (uint32_t(v[2]) << 8) | v[3]);
        default:
            return -1;
        }
    }
    // The tag is not checked: any entry gives its raw value bytes, and a missing key gives an
    // empty string.
    std::string str(int32_t k) const
    {
        const auto it = e.find(k);
        return it == e.end() ? std::string() : std::string(it->second.value.begin(), it->second.value.end());
    }
    std::vector<uint8_t> bin(int32_t k) const
    {
        const auto it = e.find(k);
        return it == e.end() ? std::vector<uint8_t>() : it->second.value;
    }
    std::vector<std::string> strings(int32_t k) const
    {
        std::vector<std::string> out;
        const auto it = e.find(k);
        if (it == e.end() || it->second.elementType != 1)
            return out;
        const auto& v = it->second.value;
        // decode() has checked that each element fits, so only the length prefix is tested here.
        for (std::size_t p = 0; p + 2 <= v.size();) {
            const std::size_t n = std::size_t((v[p] << 8) | v[p + 1]);
            out.emplace_back(v.begin() + long(p + 2), v.begin() + long(p + 2 + n));
            p += 2 + n;
        }
        return out;
    }
    // Accepts element type 4 only. Arrays of type 6 also have four-byte elements but give an empty
    // list here.
    std::vector<int32_t> ints(int32_t k) const
    {
        std::vector<int32_t> out;
        const auto it = e.find(k);
        if (it == e.end() || it->second.elementType != 4)
            return out;
        const auto& v = it->second.value;
        for (std::size_t p = 0; p + 4 <= v.size(); p += 4)
            out.push_back(
                int32_t((uint32_t(v[p]) << 24) | (uint32_t(v[p + 1]) << 16) | (uint32_t(v[p + 2]) << 8) | v[p + 3]));
        return out;
    }
};

} // namespace tw
