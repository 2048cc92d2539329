/*
 * Gives resource names a strict order and a printable form, and has the set refuse a second
 * resource with the same type, name and language, so that the first stays in place and the error
 * can point back to it.
 */
#include "Rc.h"

#include <sstream>

namespace rc {

NameOrId NameOrId::Name(std::u16string text) {
    return {false, 0, std::move(text)};
}

bool NameOrId::operator<(const NameOrId& o) const {
    if (isId != o.isId)
        return isId;  // ids first
    return isId ? id < o.id : name < o.name;
}

std::string NameOrId::Describe() const {
    return isId ? std::to_string(id) : "\"" + Narrow(name) + "\"";
}

std::u16string AsciiUpper(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
    return s;
}

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

void ResourceSet::Add(Resource r) {
    // The key holds copies of the names, so the error text can still read r, which is moved away
    // only at the end.
    ResourceKey key{r.type, r.name, r.language};
    auto it = items_.find(key);
    if (it != items_.end()) {
        std::ostringstream m;
        m << "resource " << r.name.Describe() << " of type " << r.type.Describe() << " (language 0x"
          << std::hex << r.language << ") already defined at " << it->second.loc.Text();
        throw Error(r.loc, m.str());
    }
    items_.emplace(std::move(key), std::move(r));
}

}  // namespace rc
