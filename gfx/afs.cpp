#include "gfx/afs.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "gfx/cnt.h"
#include "memory/vmm.h"
#include "platform/platform.h"

std::string Afs_Cnt_Name;
TColor Afs_Color{};
std::array<Byte, 16> Afs_Future{};
bool Afs_Report_Failures = false;

namespace {

constexpr size_t kFutureSize = 16;
constexpr size_t kColorSize = 768;

// The files already named by ReportFailure.
std::set<std::string> Reported;

// A loose file of that name (any path) can be opened for reading.
bool LooseFileExists(const std::string& Name) {
    platform::File file;
    return file.open_read(Assign(Name));
}

// One asset file: the member of the container when it holds the name,
// otherwise the loose file in the data directory.
class AssetFile {
public:
    explicit AssetFile(const std::string& name)
        : name_(name), in_container_(!Afs_Cnt_Name.empty() && Cnt_FileExists(name)) {}
    ~AssetFile() {
        if (open_ && in_container_) Cnt_Close();
    }

    bool exists() const { return in_container_ ? Cnt_FileExists(name_) : LooseFileExists(name_); }
    bool open() {
        open_ = in_container_ ? Cnt_Open(name_) : loose_.open_read(Assign(name_));
        return open_;
    }
    bool read(void* buffer, Word bytes) {
        return in_container_ ? Cnt_BlockRead(buffer, bytes) : loose_.read(buffer, bytes) == bytes;
    }
    // The full path of the loose file, or the member and its container.
    std::string where() const {
        if (in_container_) return name_ + " (" + Afs_Cnt_Name + ")";
        std::error_code ec;
        const std::string read = platform::read_path(Assign(name_));
        const std::filesystem::path path = std::filesystem::absolute(read, ec);
        return ec ? read : path.string();
    }

private:
    std::string name_;
    bool in_container_;
    bool open_ = false;
    platform::File loose_;  // closes itself
};

// The first 16 bytes of a cel or picture file: Magic to SizeHi.
template <typename Header> void ParseHeader(const Byte* b, Header& h) {
    h.Magic = LeWord(b);
    h.dX = LeWord(b + 2);
    h.dY = LeWord(b + 4);
    h.pX = LeWord(b + 6);
    h.pY = LeWord(b + 8);
    h.aBits = b[10];
    h.cType = b[11];
    h.SizeLo = LeWord(b + 12);
    h.SizeHi = LeWord(b + 14);
}

void ParseColor(const Byte* b, TColor& color) {
    for (size_t c = 0; c < color.size(); ++c)
        for (size_t k = 0; k < 3; ++k) color[c][k] = b[c * 3 + k];
}

template <typename Header> Word HeaderPixelCount(const Header& h) { return PixelCount(h.SizeLo, h.SizeHi); }

// Fewer pixel bytes than dX x dY: never drawn, reported as a failed load.
template <typename Header> bool HoldsAllPixels(const Header& h) {
    return int64_t{HeaderPixelCount(h)} >= int64_t{h.dX} * h.dY;
}

// The bytes a cel's load read from its file, in order, up to where a read
// failed: read again, they give the load the same data and the same end.
class RecordedReads {
public:
    bool exists = false;
    bool opened = false;
    std::string where;  // of a load that failed

    // Reads from File, keeping what arrives.
    class Recorder {
    public:
        Recorder(AssetFile& File, RecordedReads& Into) : file_(File), into_(Into) {}
        bool read(void* buffer, Word bytes) {
            if (!file_.read(buffer, bytes)) return false;
            const auto* b = static_cast<const Byte*>(buffer);
            into_.bytes_.insert(into_.bytes_.end(), b, b + bytes);
            return true;
        }

    private:
        AssetFile& file_;
        RecordedReads& into_;
    };

    // Gives the recorded bytes again; fails where the file's read failed.
    class Replay {
    public:
        explicit Replay(const RecordedReads& From) : from_(From) {}
        bool read(void* buffer, Word bytes) {
            if (from_.bytes_.size() - at_ < bytes) return false;
            std::memcpy(buffer, from_.bytes_.data() + at_, bytes);
            at_ += bytes;
            return true;
        }

    private:
        const RecordedReads& from_;
        size_t at_ = 0;
    };

private:
    std::vector<Byte> bytes_;
};

// The cels read while a batch lives, by name.
int BatchDepth = 0;
std::map<std::string, RecordedReads> BatchReads;

// Reads the header's pixel count into a new block whose handle goes to Image.
template <typename Header, typename Source> bool ReadPixelBlock(Source& file, Header& h) {
    const Word count = HeaderPixelCount(h);
    if (count == 0 || !VMM_GetMem(h.Image, count)) return false;
    Byte* pixels = VMM_Pointer(h.Image);
    return pixels && file.read(pixels, count);
}

// At most one screen's worth of pixels goes into the visible screen.
bool ReadPixelsToScreen(AssetFile& file, const TPic& h) {
    const Word count = HeaderPixelCount(h);
    const Word fitting = Word(std::min<int>(count, platform::kScreenBytes));
    return file.read(platform::screen(), fitting) && fitting == count;
}

template <typename Source> bool ReadCel(Source& file, PCel& h) {
    Byte header[CelFileHeaderSize];
    Byte future_and_color[kFutureSize + kColorSize];
    if (!file.read(header, sizeof header)) return false;
    ParseHeader(header, h);
    if (!file.read(future_and_color, sizeof future_and_color)) return false;
    std::copy_n(future_and_color, kFutureSize, Afs_Future.begin());
    ParseColor(future_and_color + kFutureSize, Afs_Color);
    return ReadPixelBlock(file, h) && HoldsAllPixels(h) && h.Magic == Cel_Magic;
}

bool ReadPic(AssetFile& file, TPic& h) {
    Byte header[PicFileHeaderSize];
    if (!file.read(header, sizeof header)) return false;
    ParseHeader(header, h);
    std::copy_n(header + CelFileHeaderSize, kFutureSize, h.Future.begin());
    ParseColor(header + CelFileHeaderSize + kFutureSize, h.Color);
    const bool read = h.Image == ScreenSegment ? ReadPixelsToScreen(file, h) : ReadPixelBlock(file, h);
    return read && HoldsAllPixels(h) && h.Magic == Pic_Magic;
}

void ReportFailure(const std::string& where, bool exists) {
    if (!Afs_Report_Failures) return;
    if (!Reported.insert(where).second) return;
    std::fprintf(stderr, "Bild %s: %s\n", exists ? "nicht lesbar" : "fehlt", where.c_str());
}

// The first load of a name in a batch, recorded.
bool LoadCelRecorded(const std::string& Name, PCel& Handle, RecordedReads& Reads) {
    AssetFile file(Name);
    Reads.exists = file.exists();
    Reads.opened = Reads.exists && file.open();
    RecordedReads::Recorder recorder(file, Reads);
    const bool loaded = Reads.opened && ReadCel(recorder, Handle);
    if (!loaded) Reads.where = file.where();
    return loaded;
}

bool LoadCelReplayed(const RecordedReads& Reads, PCel& Handle) {
    RecordedReads::Replay replay(Reads);
    return Reads.opened && ReadCel(replay, Handle);
}

bool LoadCelInBatch(const std::string& Name, PCel& Handle) {
    const auto [at, first] = BatchReads.try_emplace(Name);
    RecordedReads& reads = at->second;
    const bool loaded = first ? LoadCelRecorded(Name, Handle, reads) : LoadCelReplayed(reads, Handle);
    if (!loaded) ReportFailure(reads.where, reads.exists);
    return loaded;
}

}  // namespace

bool FileExists(const std::string& FileName) {
    platform::File file;  // opening resolves the name itself
    return platform::is_plain_name(FileName) && file.open_read(VMM_Dir + FileName);
}

bool AFS_Load_Cel(const std::string& Name, TCel Handle) {
    if (BatchDepth > 0) return LoadCelInBatch(Name, *Handle);
    AssetFile file(Name);
    const bool exists = file.exists();
    const bool loaded = exists && file.open() && ReadCel(file, *Handle);
    if (!loaded) ReportFailure(file.where(), exists);
    return loaded;
}

AFS_Cel_Batch::AFS_Cel_Batch() { ++BatchDepth; }

AFS_Cel_Batch::~AFS_Cel_Batch() {
    if (--BatchDepth == 0) BatchReads.clear();
}

bool AFS_Load_Pic(const std::string& Name, TPic& Handle) {
    AssetFile file(Name);
    const bool exists = file.exists();
    const bool loaded = exists && file.open() && ReadPic(file, Handle);
    if (!loaded) ReportFailure(file.where(), exists);
    return loaded;
}

std::string AFS_Why_Not_Loaded(const std::string& Name, const TPic& Pic, bool ToScreen) {
    platform::File file;
    if (!file.open_read(Assign(Name))) return platform::why_not_readable(Assign(Name));
    const int64_t size = file.size();
    if (size < int64_t(PicFileHeaderSize) || Pic.Magic != Pic_Magic) return "ist kein Bild";
    const int64_t pixels = HeaderPixelCount(Pic);
    const int64_t held = size - int64_t(PicFileHeaderSize);
    if (held < pixels)
        return "ist zu kurz: der Kopf nennt " + std::to_string(pixels) + " Bildpunkte, die Datei enthält " +
               std::to_string(held);
    if (ToScreen && pixels > platform::kScreenBytes) return "hat mehr Bildpunkte, als der Bildschirm fasst";
    if (pixels == 0) return "hat keine Bildpunkte";
    return "hat weniger Bildpunkte als " + std::to_string(Pic.dX) + " x " + std::to_string(Pic.dY);
}

void AFS_Init() {
    platform::console_startup_line("AFS Version 1.03");
    Afs_Cnt_Name.clear();
    Afs_Color = TColor{};
    Afs_Future = {};
    Reported.clear();
    BatchReads.clear();
}
