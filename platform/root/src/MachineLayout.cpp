#include "plat/MachineLayout.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "plat/Root.h"
#include "plat/Shared.h"
#include "windows.h"

namespace fs = std::filesystem;

namespace plat {
namespace {

// Writes a text file with Windows line ends unless it exists already (a user's file is kept).
bool WriteIfMissing(const fs::path& path, const std::string& text, std::string* error) {
    std::error_code ec;
    if (fs::exists(path, ec))
        return true;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    std::string crlf;
    for (char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    out << crlf;
    if (!out) {
        *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

bool MakeFolders(const fs::path& root, std::string* error) {
    static const char* const folders[] = {
        "system/registry",
        "drive_c/WINDOWS/SYSTEM32",
        "drive_c/WINDOWS/TEMP",
        "drive_c/PROGRAM FILES/KAVLO 400/Temp",
        // The extra-wipes folder: the build's wipe pictures are copied into it.
        "drive_c/PROGRAM FILES/KAVLO 400/Video Quillbox L",
        // The folders the editor's settings point at until the user chooses others: captured
        // video, grabbed frames, the music library, made movies and the deck driver's package.
        "drive_c/PROGRAM FILES/KAVLO 400/CapturedVideo",
        "drive_c/PROGRAM FILES/KAVLO 400/Grabber",
        "drive_c/PROGRAM FILES/KAVLO 400/SmartSound",
        "drive_c/PROGRAM FILES/KAVLO 400/Movies",
        "drive_c/PROGRAM FILES/KAVLO 400/Vornic",
        "drive_c/VORNIC/drivers",
        "drive_c/VORNIC/irsrc",
        "drive_d",
        "unc",
    };
    for (const char* f : folders) {
        std::error_code ec;
        fs::create_directories(root / f, ec);
        if (ec) {
            *error = "cannot create " + (root / f).string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

// Copies a data file of the build into the program folder unless the root has one already (a
// user's file is kept); a file not built yet is left out.
bool CopyDataFile(const fs::path& source, const fs::path& target, std::string* error) {
    std::error_code ec;
    if (!fs::is_regular_file(source, ec) || fs::exists(fs::symlink_status(target, ec)))
        return true;
    fs::create_directories(target.parent_path(), ec);
    fs::copy_file(source, target, ec);
    if (ec) {
        *error = "cannot copy " + source.string() + " to " + target.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// Links every built module into the program folder under the name the programs load it by.
bool LinkModules(const fs::path& root, const std::string& listFile, std::string* error) {
    std::ifstream list(listFile);
    if (!list)
        return true;  // nothing built yet that the program folder needs
    const fs::path folder = root / "drive_c/PROGRAM FILES/KAVLO 400";
    std::string line;
    while (std::getline(list, line)) {
        auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // "+name=file": a data file, copied so that writing it in one root changes nothing else.
        if (line[0] == '+') {
            if (!CopyDataFile(line.substr(eq + 1), folder / line.substr(1, eq - 1), error))
                return false;
            continue;
        }
        fs::path link = folder / line.substr(0, eq);
        fs::path target = line.substr(eq + 1);
        std::error_code ec;
        if (fs::is_symlink(link, ec) && fs::read_symlink(link, ec) == target)
            continue;
        fs::remove(link, ec);
        fs::create_symlink(target, link, ec);
        if (ec) {
            *error = "cannot link " + link.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

const char kMachineIni[] =
    "; The emulated machine: drives, volumes and names.\n"
    "[Machine]\n"
    "ComputerName=KAVLO-PC\n"
    "UserName=Editor\n"
    "CodePage=1252\n"
    "\n"
    "[Drives]\n"
    "C=fixed\n"
    "D=cdrom\n"
    "\n"
    "[Volumes]\n"
    "C=KAVLO,1C2A3E4F\n"
    "D=,00000000\n"
    "\n"
    "; Network drive letters and the shares they stand for; shares live under unc/<server>/<share>.\n"
    "[Connections]\n";

const char kBenchIni[] =
    "; The bench: which simulated devices are connected.\n"
    "[Ports]\n"
    "LPT1=box\n"
    "COM1=deckcable\n"
    "COM2=\n"
    "\n"
    "[Box]\n"
    "Port=LPT1\n"
    "\n"
    "; The deck-control cable and its two decks; tapes live in the root's tapes folder.\n"
    "[Deck cable]\n"
    "Type=1\n"
    "\n"
    "[Source deck]\n"
    "Protocol=LANC\n"
    "Tape=sample\n"
    "\n"
    "[Record deck]\n"
    "Protocol=Infrared\n"
    "Tape=blank\n"
    "CodeSet=Aldana 2\n"
    "RecordLatency=45\n"
    "PauseLatency=3\n"
    "\n"
    "; The CD drive holds a disc of discs\\<name>\\ (empty: no disc).\n"
    "[CD]\n"
    "Disc=sample\n"
    "Label=KAVLO SONGS\n"
    "Serial=4B41564C\n";

// A small audio disc of three generated tones.
const char kSampleDisc[] =
    "[Disc]\n"
    "Identity=1246576928\n"
    "Label=KAVLO SONGS\n"
    "Serial=4B41564C\n"
    "Tracks=3\n"
    "\n"
    "[Track 1]\n"
    "Type=audio\n"
    "Length=30000\n"
    "Tone=440\n"
    "\n"
    "[Track 2]\n"
    "Type=audio\n"
    "Length=20000\n"
    "Tone=660\n"
    "\n"
    "[Track 3]\n"
    "Type=audio\n"
    "Length=40000\n"
    "Tone=330\n";

// The tapes the bench loads: a camcorder tape of a few scenes and a blank tape to record on.
const char kSampleTape[] =
    "; A camcorder tape: eight scenes with a tone each on the sound track.\n"
    "[Tape]\n"
    "Id=1\n"
    "Leader=60\n"
    "Timecode=1\n"
    "\n"
    "[Scene]\nFrames=180\nPicture=bars\nLuma=150\nCb=110\nCr=150\nTone=440\n\n"
    "[Scene]\nFrames=240\nPicture=ramp\nLuma=90\nCb=150\nCr=100\nTone=523\n\n"
    "[Scene]\nFrames=150\nPicture=checker\nLuma=180\nCb=128\nCr=128\nTone=587\n\n"
    "[Scene]\nFrames=300\nPicture=rings\nLuma=110\nCb=90\nCr=170\nTone=659\n\n"
    "[Scene]\nFrames=120\nPicture=plain\nLuma=200\nCb=120\nCr=140\nTone=698\n\n"
    "[Scene]\nFrames=210\nPicture=bars\nLuma=70\nCb=170\nCr=110\nTone=784\n\n"
    "[Scene]\nFrames=180\nPicture=checker\nLuma=120\nCb=100\nCr=100\nTone=880\n\n"
    "[Scene]\nFrames=240\nPicture=ramp\nLuma=160\nCb=140\nCr=160\nTone=988\n";

const char kBlankTape[] =
    "; A blank tape of an hour (at 30 frames a second) for the record deck.\n"
    "[Tape]\n"
    "Id=2\n"
    "Leader=60\n"
    "Length=108000\n"
    "Timecode=1\n";

const char kMertilIni[] =
    "[General]\n"
    "Path=C:\\PROGRAM FILES\\KAVLO 400\\Vornic\n"
    "\n"
    "[Drivers]\n"
    "SrcDriver=LANC\n";

struct InstallValue {
    HKEY root;
    const char* key;
    const char* name;
    DWORD type;
    const char* text;  // for REG_SZ
    DWORD number;      // for REG_DWORD
};

// The state an installation leaves behind. Values already present are not touched.
const InstallValue kInstallValues[] = {
    {HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\Install", "Main Path", REG_SZ,
     "C:\\PROGRAM FILES\\KAVLO 400", 0},
    {HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\Install", "Status", REG_SZ, "Completed", 0},
    {HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\Install", "Capture Driver", REG_SZ,
     "Velmora Kavlo 400 mixer", 0},
    {HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\Install", "Update Version", REG_SZ, "200", 0},
    {HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\Install", "Language", REG_SZ, "US", 0},
    // The audio CD's AutoPlay command, which the editor switches off while it runs.
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\AudioCD\\shell\\play\\command", "", REG_SZ,
     "cdplayer.exe /play %1", 0},
    // The decks the bench connects: an infrared record deck (the source deck comes from the deck
    // driver's mertil2.ini).
    {HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\Vornic", "Record", REG_DWORD, nullptr, 4},
    // The codec, registered under its four-character code.
    {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32", "vidc.vmra",
     REG_SZ, "ZandCode.dll", 0},
    // The capture driver's system entry, with its friendly name.
    {HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\MediaResources\\MSVIDEO\\msvideo.vmra",
     "Driver", REG_SZ, "msvideo.drv", 0},
    {HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\MediaResources\\MSVIDEO\\msvideo.vmra",
     "FriendlyName", REG_SZ, "Velmora Kavlo 400 mixer", 0},
};

// The first-time set-up of the default bench, done.
const InstallValue kSetupDoneValues[] = {
    {HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\First-Time Setup", "Mixer", REG_DWORD, nullptr, 1},
    {HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\First-Time Setup", "Video stream", REG_DWORD, nullptr, 1},
    {HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\First-Time Setup", "Source Deck", REG_DWORD, nullptr, 1},
    {HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\First-Time Setup", "Record Deck", REG_DWORD, nullptr, 1},
    {HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\First-Time Setup", "Auto-Calibration", REG_DWORD, nullptr, 1},
    // The make-tape delays of the bench's infrared record deck, as they are when it is calibrated:
    // the frames from a record or pause command until the deck records or stops (its record and
    // pause latencies, 45 and 3 frames) plus the frames its remote's code takes to send (three
    // bursts of 67 ms: 6 frames at 30 a second).
    {HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\Make tape", "Record delay", REG_DWORD, nullptr, 51},
    {HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\Make tape", "Pause delay", REG_DWORD, nullptr, 9},
};

template <size_t N>
bool WriteValues(const InstallValue (&values)[N], std::string* error) {
    for (const InstallValue& v : values) {
        HKEY key = nullptr;
        LONG rc = RegCreateKeyExA(v.root, v.key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr);
        if (rc != ERROR_SUCCESS) {
            *error = std::string("cannot create the registry key ") + v.key;
            return false;
        }
        if (RegQueryValueExA(key, v.name, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            if (v.type == REG_DWORD)
                rc = RegSetValueExA(key, v.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v.number), 4);
            else
                rc = RegSetValueExA(key, v.name, 0, v.type, reinterpret_cast<const BYTE*>(v.text),
                                    static_cast<DWORD>(std::strlen(v.text) + 1));
        }
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS) {
            *error = std::string("cannot write the registry value ") + v.name;
            return false;
        }
    }
    return true;
}

}  // namespace

bool LayOutMachineRoot(const std::string& linuxRoot, const LayoutOptions& options, std::string* error) {
    std::string ignored;
    if (!error)
        error = &ignored;
    std::error_code ec;
    fs::create_directories(linuxRoot, ec);
    if (ec) {
        *error = "cannot create the root " + linuxRoot + ": " + ec.message();
        return false;
    }
    SetMachineRoot(linuxRoot);
    const fs::path root = MachineRoot();

    std::string listFile = options.moduleList;
    if (listFile.empty()) {
        const char* env = std::getenv("KAVLO_MODULE_LIST");
        listFile = env && *env ? env : KAVLO_MODULE_LIST;
    }
    return MakeFolders(root, error) && LinkModules(root, listFile, error) &&
           WriteIfMissing(root / "machine.ini", kMachineIni, error) &&
           WriteIfMissing(root / "bench.ini", kBenchIni, error) &&
           WriteIfMissing(root / "discs/sample/disc.ini", kSampleDisc, error) &&
           WriteIfMissing(root / "drive_c/WINDOWS/mertil2.ini", kMertilIni, error) &&
           WriteIfMissing(root / "tapes/sample.tape", kSampleTape, error) &&
           WriteIfMissing(root / "tapes/blank.tape", kBlankTape, error) &&
           WriteValues(kInstallValues, error) && (!options.setupDone || WriteValues(kSetupDoneValues, error));
}

TempMachineRoot::TempMachineRoot(std::string_view prefix, const LayoutOptions& options) {
    std::error_code ec;
    fs::path folder = fs::temp_directory_path(ec);
    if (ec)
        folder = "/tmp";
    std::string pattern = (folder / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        error_ = "cannot make a temporary folder " + pattern + ": " + std::strerror(errno);
        return;
    }
    path_ = pattern;
    if (!LayOutMachineRoot(path_, options, &error_) && error_.empty())
        error_ = "laying out " + path_ + " failed";
    tag_ = RootTag();
}

TempMachineRoot::~TempMachineRoot() { Remove(); }

void TempMachineRoot::Remove() {
    if (!tag_.empty())
        RemoveRootSharedObjects(tag_);
    tag_.clear();
    if (!path_.empty()) {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    path_.clear();
}

}  // namespace plat
