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
    "COM1=\n"
    "COM2=\n"
    "\n"
    "[Box]\n"
    "Port=LPT1\n"
    "\n"
    "[Source deck]\n"
    "Protocol=LANC\n"
    "Tape=sample\n"
    "\n"
    "[Record deck]\n"
    "Protocol=Infrared\n"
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

const char kMertilIni[] =
    "[General]\n"
    "Path=C:\\VORNIC\n"
    "\n"
    "[Drivers]\n"
    "SrcDriver=LANC\n";

const char kDriverIni[] =
    "[Vornic]\n"
    "New Cable=1\n"
    "\n"
    "[Infrared]\n"
    "Remote File=\n"
    "\n"
    "[Infrared Source]\n"
    "Remote File=\n";

const char kIrsrcIni[] = "[IR Files]\n";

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
    // The codec, registered under its four-character code.
    {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32", "vidc.vmra",
     REG_SZ, "ZandCode.dll", 0},
    // The capture driver's system entry, with its friendly name.
    {HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\MediaResources\\MSVIDEO\\msvideo.vmra",
     "Driver", REG_SZ, "msvideo.drv", 0},
    {HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\MediaResources\\MSVIDEO\\msvideo.vmra",
     "FriendlyName", REG_SZ, "Velmora Kavlo 400 mixer", 0},
};

bool WriteInstallState(std::string* error) {
    for (const InstallValue& v : kInstallValues) {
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
           WriteIfMissing(root / "drive_c/VORNIC/drivers/driver.ini", kDriverIni, error) &&
           WriteIfMissing(root / "drive_c/VORNIC/irsrc/irsrc.ini", kIrsrcIni, error) &&
           WriteInstallState(error);
}

TempMachineRoot::TempMachineRoot(std::string_view prefix) {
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
    if (!LayOutMachineRoot(path_, {}, &error_) && error_.empty())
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
