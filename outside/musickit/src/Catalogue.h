// The kit's catalogue: the libraries read from ".sdi" files, each with its styles, the songs of a
// style and the versions of a song. A description is a text of tab-separated lines:
//
//   FILE     <file name>  <library name>:<maker>        the library's own line
//   VOLUME   <label>                                    the disc its sound lives on (enablers)
//   STYLE    <name>  tempo=  key=  scale=  lead=  pad=  bass=  drums=  swing=
//   SONG     <style>  <name>  chords=I,V,vi,IV  seed=
//   VERSION  <style>  <song or *>  <name>  min=  max=  form=intro,verse,chorus,ending
//
// Lines of another kind, and fields it does not know, are passed over.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace musickit {

// Where a library's sound lives when it is on no disc.
inline const char kHardDisk[] = "HardDisk";

struct Style {
    std::string name;
    int tempo = 110;     // beats a minute
    int key = 60;        // note of the key's root
    bool minor = false;
    int lead = 73, pad = 89, bass = 33;  // General MIDI programs
    std::string drums = "pop";
    bool swing = false;
};

struct Song {
    std::string style, name;
    std::vector<int> chords;  // scale degrees 0 to 6
    uint32_t seed = 1;
};

struct Version {
    std::string style, song;  // song "*": every song of the style
    std::string name;
    int minSeconds = 1, maxSeconds = 7200;
    std::vector<std::string> form;
};

struct Library {
    std::string name;              // the FILE line's name
    std::string path;              // of the description read
    std::string volume = kHardDisk;
    std::vector<Style> styles;
    std::vector<Song> songs;
    std::vector<Version> versions;
};

// The library of a description; false when it has no name or no style.
bool ParseLibrary(const std::string& text, Library* out);
// The text of a description file (at most 4 MB of it); false when it cannot be read.
bool ReadDescription(const std::string& windowsPath, std::string* text);

class Catalogue {
public:
    struct Found {
        const Library* library = nullptr;
        const Style* style = nullptr;
        const Song* song = nullptr;
    };

    void Clear() { libraries_.clear(); }
    // A library of a name already known replaces it, unless the known one lives on the hard disk
    // and the new one on a disc. False when it was not taken.
    bool Add(Library library);
    const std::vector<Library>& Libraries() const { return libraries_; }
    const Library* FindLibrary(const std::string& name) const;

    std::vector<std::string> Styles() const;
    // "All" gives the songs of every style.
    std::vector<std::string> Songs(const std::string& style) const;
    std::vector<std::string> Versions(const Found& found, double seconds) const;
    // The style of a name (any style for "All" or an empty name) holding the song; an empty song
    // finds the style alone.
    bool Find(const std::string& style, const std::string& song, Found* out) const;
    const Style* FindStyle(const std::string& name, const Library** library) const;
    const Version* FindVersion(const Found& found, const std::string& name) const;

private:
    std::vector<Library> libraries_;
};

}  // namespace musickit
