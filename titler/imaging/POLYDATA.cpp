#include "imaging/POLYDATA.h"

#include "app/TarsoSerializeSchema.h"
#include "lang/KError.h"
#include "lang/KStrings.h"

IMPLEMENT_SERIAL(POLYDATA, KOBJ, 1)
IMPLEMENT_KCLASS(POLYDATA, "poly")

namespace {
constexpr int kMaxStoredPoints = 1000000;
}

POLYDATA::POLYDATA() : KOBJ(KCLASS_RECORD(POLYDATA)) {}

POLYDATA::POLYDATA(int n)
    : KOBJ(KCLASS_RECORD(POLYDATA)), count(n > 0 ? n : 0), points(static_cast<size_t>(count), POINT{0, 0}),
      types(static_cast<size_t>(count), 0) {}

POLYDATA::POLYDATA(const POLYDATA& o)
    : KOBJ(KCLASS_RECORD(POLYDATA)), count(o.count), points(o.points), types(o.types) {}

KOBJ* POLYDATA::Dup() const { return new POLYDATA(*this); }

void POLYDATA::TakeContents(KOBJ* source) {
    auto* o = static_cast<POLYDATA*>(source);
    count = o->count;
    points = o->points;
    types = o->types;
    next = 0;
}

BOOL POLYDATA::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const POLYDATA&>(other);
    if (!KOBJ::IsEqualData(other) || count != o.count || types != o.types)
        return FALSE;
    for (int i = 0; i < count; i++)
        if (points[static_cast<size_t>(i)].x != o.points[static_cast<size_t>(i)].x ||
            points[static_cast<size_t>(i)].y != o.points[static_cast<size_t>(i)].y)
            return FALSE;
    return TRUE;
}

void POLYDATA::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(count);
        for (const POINT& p : points)
            ar << static_cast<int32_t>(p.x) << static_cast<int32_t>(p.y);
        if (count)
            ar.Write(types.data(), static_cast<UINT>(count));
        return;
    }
    int32_t n = 0;
    ar >> n;
    if (n < 0 || n > kMaxStoredPoints)
        KOBJ::ReportBadInput(this);
    std::vector<POINT> p(static_cast<size_t>(n));
    for (POINT& q : p) {
        int32_t x, y;
        ar >> x >> y;
        q = POINT{x, y};
    }
    std::vector<uint8_t> t(static_cast<size_t>(n));
    if (n && ar.Read(t.data(), static_cast<UINT>(n)) != static_cast<UINT>(n))
        AfxThrowArchiveException(CArchiveException::endOfFile);
    count = n;
    points.swap(p);
    types.swap(t);
    next = 0;
}

void POLYDATA::SetPoint(int index, int type, int x, int y) {
    if (index < 0 || index >= count) {
        CString text;
        load_string(text, 2344);
        k_error("%s", static_cast<LPCSTR>(text));
    }
    points[static_cast<size_t>(index)] = POINT{x, y};
    types[static_cast<size_t>(index)] = static_cast<uint8_t>(type);
}

void POLYDATA::AddPoint(int type, int x, int y) {
    const int index = next++;
    SetPoint(index, type, x, y);
}

void POLYDATA::AppendPoint(int type, int x, int y) {
    points.push_back(POINT{x, y});
    types.push_back(static_cast<uint8_t>(type));
    count++;
}

void POLYDATA::CloseWithLine() {
    if (count < 1)
        return;
    const POINT first = points.front(), last = points.back();
    if (first.x != last.x || first.y != last.y)
        AppendPoint(PT_LINETO, first.x, first.y);
}

POLYDATA* POLYDATA::Concatenate(const POLYDATA& other) const {
    auto* joined = new POLYDATA(*this);
    joined->points.insert(joined->points.end(), other.points.begin(), other.points.end());
    joined->types.insert(joined->types.end(), other.types.begin(), other.types.end());
    joined->count = count + other.count;
    return joined;
}
