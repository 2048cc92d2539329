// The title designer's settings read at start: the windows, toolbars and styles sections of the
// user's registry key (77 values: boxes, switches, numbers, 24 fonts, 24 looks and 16 colours),
// each value checked as a literal of its parameter and applied to its settings part. Beside it
// Lua 5.4 loading the same values from one table constructor (compiled and run), and the ratio;
// medians of seven rounds that alternate the two, processor time of this thread.
#include <benchmark/benchmark.h>

#include <afx.h>
#include <afxwin.h>
#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "app/PREFERENCE.h"
#include "app/SETTINGS.h"
#include "app/TARSO_APP.h"
#include "app/TarsoRegistry.h"
#include "bench_kit.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KTemp.h"
#include "lang/KVAL.h"

namespace {

// One registry value: section is the key it lies under, text the literal stored as its string.
struct Value {
    const char* section;
    std::string name;
    std::string text;
};

// The values as the program stores them, and the same values as one Lua table.
std::vector<Value> StoredValues() {
    // 13 values here, 48 fonts and looks and 16 colours below make the 77.
    std::vector<Value> values = {
        {"toolbars", "tooltips", "1"},           {"toolbars", "save_settings_on_exit", "1"},
        {"toolbars", "cxscreen", "1024"},        {"toolbars", "cyscreen", "768"},
        {"toolbars", "resolution", "486."},      {"windows", "startup_window", "maximized"},
        {"windows", "restore_box", "(box 152 616 185 839)"},
        {"windows", "graphic_window", "restored"}, {"windows", "graphic_box", "(box 10 400 10 600)"},
        {"windows", "styles_window", "restored"}, {"windows", "styles_box", "(box 420 700 620 900)"},
        {"windows", "browser_window", "maximized"}, {"windows", "browser_box", "@null"},
    };
    const char* faces[] = {"Arial", "Times New Roman", "Courier New"};
    for (int i = 1; i <= 24; i++) {
        // Both buffers are refilled on each turn; push_back copies them into strings. For i = 24
        // they hold Arial at size 5. in italic, and a look of hue 888 % 360 = 168, edge size 3 and
        // shadow distance 6.
        char font[160], look[240];
        std::snprintf(font, sizeof font, "(font \"%s\" size=%d. %s)", faces[i % 3], 1 + i % 5,
                      i % 2 ? "-bold" : "-italic");
        std::snprintf(look, sizeof look, "(look (face (hsv %d. 99.1 75.)) (edge size=%d.) (shadow distance=%d.))",
                      (i * 37) % 360, i % 7, i % 9);
        values.push_back({"styles", "font" + std::to_string(i), font});
        values.push_back({"styles", "look" + std::to_string(i), look});
    }
    // Colours are written in decimal: color1 is 65793 and color16 is 1052688, the 0x101010 that
    // the benchmark checks.
    for (int i = 1; i <= 16; i++)
        values.push_back({"styles", "color" + std::to_string(i), std::to_string(0x10101 * i)});
    return values;
}

// The formulas repeat those of StoredValues and have to change together with them, or the two
// sides no longer load the same values. The browser_box stored as @null has no entry, since a nil
// field in Lua is the same as an absent one.
std::string LuaTable() {
    std::string text =
        "return { toolbars = { tooltips = 1, save_settings_on_exit = 1, cxscreen = 1024, cyscreen = 768, "
        "resolution = 486.0 }, windows = { startup_window = 'maximized', restore_box = { 152, 616, 185, 839 }, "
        "graphic_window = 'restored', graphic_box = { 10, 400, 10, 600 }, styles_window = 'restored', "
        "styles_box = { 420, 700, 620, 900 }, browser_window = 'maximized' }, styles = {";
    const char* faces[] = {"Arial", "Times New Roman", "Courier New"};
    for (int i = 1; i <= 24; i++) {
        char entry[400];
        std::snprintf(entry, sizeof entry,
                      " font%d = { typeface = '%s', size = %d.0, %s = true }, look%d = { { kind = 'face', "
                      "shader = { hsv = { %d.0, 99.1, 75.0 } } }, { kind = 'edge', size = %d.0 }, "
                      "{ kind = 'shadow', distance = %d.0 } },",
                      i, faces[i % 3], 1 + i % 5, i % 2 ? "bold" : "italic", i, (i * 37) % 360, i % 7, i % 9);
        text += entry;
    }
    // Lua accepts a comma after the last entry, so the loop needs no special case for it.
    for (int i = 1; i <= 16; i++)
        text += " color" + std::to_string(i) + " = " + std::to_string(0x10101 * i) + ",";
    return text + " } }";
}

struct Lua {
    lua_State* state = luaL_newstate();
    ~Lua() { lua_close(state); }
    bool Load(const std::string& chunk) {
        // Compiling leaves a function on the stack and lua_pcall replaces it with the chunk's one
        // result; the first failure ends the chain.
        const bool ok = luaL_loadstring(state, chunk.c_str()) == LUA_OK && lua_pcall(state, 0, 1, 0) == LUA_OK &&
                        lua_istable(state, -1);
        // Drops the table or the error message, so the stack is empty for the next round and the
        // table can be collected.
        lua_settop(state, 0);
        return ok;
    }
};

// Processor time of the calling thread; only the difference of two readings means anything.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Sorts its own copy, so the caller's order stays. Of seven values it returns v[3], the fourth
// smallest; the vector must not be empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_ReadSettingsAtStart(benchmark::State& state) {
    bench_kit::TempRoot root;
    TarsoRegisterKClasses();
    // If the DLL does not load, the resource handle stays as it was.
    if (HMODULE texts = LoadLibraryA("V400ResUs.dll"))
        AfxSetResourceHandle(texts);
    GetPreference();
    const std::vector<Value> values = StoredValues();
    for (const Value& v : values) {
        HKEY key = CreateUserRegistryKey(HKEY_CURRENT_USER, v.section);
        // The size counts the closing null, which a REG_SZ value has to include.
        RegSetValueEx(key, v.name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(v.text.c_str()),
                      static_cast<DWORD>(v.text.size() + 1));
        RegCloseKey(key);
    }
    const std::string table = LuaTable();
    Lua lua;
    bool right = true;
    std::vector<double> k, l;
    for (auto _ : state) {
        for (int round = 0; round < 7; ++round) {
            double start = ThreadSeconds();
            // Releasing first makes GetTarsoSettings build the settings again instead of returning
            // those of an earlier round. The release after the check is timed too.
            ReleaseTarsoSettings();
            SETTINGS* settings = GetTarsoSettings();
            // Samples the ends of the lists: the 24th font and look, the 16th colour, and
            // "maximized" read as 2. The pointer is not used after the release that follows.
            right = right && settings->m_styles->m_fonts[23] && settings->m_styles->m_looks[23] &&
                    settings->m_windows->m_startupWindow == 2 && settings->m_styles->m_colors[15] == 0x101010;
            ReleaseTarsoSettings();
            clear_reference_list();
            k.push_back(ThreadSeconds() - start);
            start = ThreadSeconds();
            // Load stands on the left of the && so that it runs, and is timed, even when an
            // earlier check has failed.
            right = lua.Load(table) && right;
            l.push_back(ThreadSeconds() - start);
        }
    }
    if (!right)
        state.SkipWithError("the settings were not read whole");
    const double kMedian = Median(k), luaMedian = Median(l);
    state.counters["k_seconds"] = kMedian;
    state.counters["lua_seconds"] = luaMedian;
    state.counters["k_over_lua"] = kMedian / luaMedian;
    std::fprintf(stderr, "%zu settings values: read %.6f s, Lua 5.4 table %.6f s (medians of 7 alternating rounds), ratio %.2f\n",
                 values.size(), kMedian, luaMedian, kMedian / luaMedian);
}
// One iteration, because the seven rounds are inside it and the medians are taken over them.
BENCHMARK(BM_ReadSettingsAtStart)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
