// Dialog templates: reading DLGTEMPLATE and DLGTEMPLATEEX as the resource compiler lays them out,
// and building the templates of the common dialogs in memory.
#include <cstring>

#include "DialogInternal.h"
#include "plat/CodePage.h"

namespace plat::dlg {
namespace {

// A bounded reader over template bytes. Items align to 4 bytes of the address, as the platform
// does; resource data starts 8-aligned, so this is also 4 bytes from the start.
class TemplateReader {
public:
    // The reader borrows the bytes, so they must outlive it. Running past the end doesn't stop the
    // caller: ok_ turns false and stays false, further reads give 0, and one ok() check after a
    // run of reads is enough.
    TemplateReader(const BYTE* data, size_t size) : base_(data), size_(size) {}
    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    const BYTE* here() const { return base_ + pos_; }

    WORD Word() {
        if (!Need(2))
            return 0;
        WORD w;
        // Copied with memcpy because fields behind strings or creation data need not lie on their
        // natural boundary.
        std::memcpy(&w, base_ + pos_, 2);
        pos_ += 2;
        return w;
    }
    DWORD Dword() {
        if (!Need(4))
            return 0;
        DWORD d;
        std::memcpy(&d, base_ + pos_, 4);
        pos_ += 4;
        return d;
    }
    BYTE Byte() {
        if (!Need(1))
            return 0;
        return base_[pos_++];
    }
    // A 16-bit string ended by 0, in the ANSI code page.
    std::string Text() {
        std::u16string w;
        for (;;) {
            WORD c = Word();
            // Past the end Word gives 0 and clears ok_, so an unterminated string ends here too
            // and the caller's ok() check rejects it.
            if (!ok_ || c == 0)
                break;
            w.push_back(static_cast<char16_t>(c));
        }
        return plat::WideToAnsi(w);
    }
    NameOrOrdinal Name() {
        NameOrOrdinal n;
        WORD first = Word();
        // The first word picks the form: 0xFFFF means an ordinal follows, 0 is an empty name, and
        // anything else is already the first character, so the position goes back 2 bytes for Text
        // to read it again. FFFF 0081 gives the ordinal 0x81.
        if (first == 0xFFFF) {
            n.isOrdinal = true;
            n.ordinal = Word();
        } else if (first != 0) {
            pos_ -= 2;
            n.name = Text();
        }
        return n;
    }
    void Align4() {
        uintptr_t addr = reinterpret_cast<uintptr_t>(base_ + pos_);
        // An address that ends in 2 gets 2 bytes of padding; the outer % 4 turns the 4 of an
        // aligned address into 0.
        size_t pad = (4 - addr % 4) % 4;
        // Padding cut off by the end is no error in itself; the next read fails instead.
        if (pos_ + pad > size_) {
            pos_ = size_;
            return;
        }
        pos_ += pad;
    }
    void Skip(size_t n) {
        if (Need(n))
            pos_ += n;
    }

private:
    bool Need(size_t n) {
        // The last test catches pos_ + n wrapping round, which would otherwise look like a small,
        // valid position.
        if (!ok_ || pos_ + n > size_ || pos_ + n < pos_) {
            ok_ = false;
            return false;
        }
        return true;
    }
    const BYTE* base_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Null for ordinals outside 0x80 to 0x85; ParseTemplate then names the class by its decimal
// number, so 0x86 becomes "#134".
const char* PredefinedClass(WORD ordinal) {
    switch (ordinal) {
    case 0x80: return "BUTTON";
    case 0x81: return "EDIT";
    case 0x82: return "STATIC";
    case 0x83: return "LISTBOX";
    case 0x84: return "SCROLLBAR";
    case 0x85: return "COMBOBOX";
    default: return nullptr;
    }
}

}  // namespace

// Writes *out only after the whole template was read, so a failure leaves it as it was. The
// createData pointers of the items point into data, which must stay in place as long as the result
// is used.
bool ParseTemplate(const void* data, size_t size, ParsedTemplate* out) {
    if (!data || !out)
        return false;
    TemplateReader r(static_cast<const BYTE*>(data), size);
    ParsedTemplate t;
    WORD version = r.Word();
    WORD signature = r.Word();
    // In the old layout these four bytes are the style, so only a style of 0xFFFF0001 would be
    // taken for the extended one.
    t.extended = version == 1 && signature == 0xFFFF;
    WORD count;
    if (t.extended) {
        t.helpId = r.Dword();
        t.exStyle = r.Dword();
        t.style = r.Dword();
    } else {
        // No signature: start again from the first byte, since the two words just read were the
        // style.
        r = TemplateReader(static_cast<const BYTE*>(data), size);
        t.style = r.Dword();
        t.exStyle = r.Dword();
    }
    count = r.Word();
    // Coordinates are signed, so 0xFFFF becomes -1.
    t.x = static_cast<short>(r.Word());
    t.y = static_cast<short>(r.Word());
    t.cx = static_cast<short>(r.Word());
    t.cy = static_cast<short>(r.Word());
    t.menu = r.Name();
    t.windowClass = r.Name();
    t.caption = r.Text();
    // The font fields exist only with this style bit; reading them without it would eat into the
    // first item.
    if (t.style & DS_SETFONT) {
        t.hasFont = true;
        t.pointSize = r.Word();
        if (t.extended) {
            t.weight = r.Word();
            t.italic = r.Byte();
            t.charset = r.Byte();
        }
        t.face = r.Text();
    }
    // Checked before the items, because a cut-off header can give a count of 0 and would pass as
    // an empty dialog.
    if (!r.ok())
        return false;
    t.items.reserve(count);
    for (WORD i = 0; i < count; ++i) {
        r.Align4();
        ParsedItem item;
        if (t.extended) {
            item.helpId = r.Dword();
            item.exStyle = r.Dword();
            item.style = r.Dword();
        } else {
            item.style = r.Dword();
            item.exStyle = r.Dword();
        }
        item.x = static_cast<short>(r.Word());
        item.y = static_cast<short>(r.Word());
        item.cx = static_cast<short>(r.Word());
        item.cy = static_cast<short>(r.Word());
        if (t.extended) {
            item.id = r.Dword();
        } else {
            item.id = r.Word();  // 16-bit here: -1 (a static's) is 0xFFFF
        }
        NameOrOrdinal cls = r.Name();
        if (cls.isOrdinal) {
            const char* name = PredefinedClass(cls.ordinal);
            item.className = name ? name : "#" + std::to_string(cls.ordinal);
        } else {
            item.className = cls.name;
        }
        item.text = r.Name();
        // Taken before the size is read, so createData points at the size word itself in both
        // layouts. With a size of 6, 4 more bytes are skipped in the old layout and 6 in the
        // extended one.
        const BYTE* extra = r.here();
        WORD extraSize = r.Word();
        if (extraSize) {
            item.createData = extra;
            // The old layout counts the size word itself; the extended one counts what follows.
            r.Skip(t.extended ? extraSize : (extraSize >= 2 ? extraSize - 2 : 0));
        }
        if (!r.ok())
            return false;
        t.items.push_back(std::move(item));
    }
    *out = std::move(t);
    return true;
}

// Null when the resource is missing or can't be loaded; size is optional. The bytes belong to the
// loaded module, so the caller doesn't free them.
const void* FindTemplate(HINSTANCE instance, LPCSTR name, size_t* size) {
    HRSRC res = FindResourceA(instance, name, RT_DIALOG);
    if (!res)
        return nullptr;
    HGLOBAL loaded = LoadResource(instance, res);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        return nullptr;
    if (size)
        *size = SizeofResource(instance, res);
    return data;
}

// ---- builder ------------------------------------------------------------------------------------

TemplateBuilder::TemplateBuilder(DWORD style, short cx, short cy, const std::string& caption,
                                 DWORD exStyle) {
    // DS_SETFONT is forced because the point size and face are written below in every case;
    // without the bit a reader would take them for the first item.
    Dword(style | DS_SETFONT);
    Dword(exStyle);
    Word(0);  // the count, set by Get
    Word(0);
    Word(0);
    Word(static_cast<WORD>(cx));
    Word(static_cast<WORD>(cy));
    Word(0);  // no menu
    Word(0);  // the dialog class
    Text(caption);
    Word(8);
    Text("MS Sans Serif");
}

void TemplateBuilder::Word(WORD w) {
    bytes_.push_back(static_cast<BYTE>(w & 0xFF));
    bytes_.push_back(static_cast<BYTE>(w >> 8));
}

void TemplateBuilder::Dword(DWORD d) {
    Word(static_cast<WORD>(d & 0xFFFF));
    Word(static_cast<WORD>(d >> 16));
}

void TemplateBuilder::Text(const std::string& ansi) {
    for (char16_t c : plat::AnsiToWide(ansi))
        Word(static_cast<WORD>(c));
    Word(0);
}

// Counts from the start of the buffer: 30 bytes grow to 32, and 32 stay.
void TemplateBuilder::Align4() {
    while (bytes_.size() % 4)
        bytes_.push_back(0);
}

// Writes one item in the old layout, in the order ParseTemplate reads it. The class goes in as a
// name, not an ordinal, and the last zero word says that no creation data follows.
void TemplateBuilder::Add(const char* className, const std::string& text, WORD id, DWORD style,
                          short x, short y, short cx, short cy, DWORD exStyle) {
    Align4();
    Dword(style);
    Dword(exStyle);
    Word(static_cast<WORD>(x));
    Word(static_cast<WORD>(y));
    Word(static_cast<WORD>(cx));
    Word(static_cast<WORD>(cy));
    Word(id);
    Text(className);
    Text(text);
    Word(0);
    ++count_;
}

const DLGTEMPLATE* TemplateBuilder::Get() {
    // The count sits at offset 8, behind the two DWORDs of style and extended style. Get can be
    // called again after more items, but the pointer belongs to the builder, and another Add may
    // move the storage.
    bytes_[8] = static_cast<BYTE>(count_ & 0xFF);
    bytes_[9] = static_cast<BYTE>(count_ >> 8);
    // The vector's storage is aligned for any type, so offsets from its start align the items.
    return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data());
}

}  // namespace plat::dlg
