/*
 * Reads level files into the open level and writes them back: a header, then chunks of an
 * identifier, a record and, for tile sets and layers, a data block. LevelFileWalk checks lengths,
 * decodes and hands each record to a visitor; LevelBuilder is the visitor that fills the global
 * lists, after which ReadLevel links layers and commits the hero. For writing, WriteChunks runs
 * twice over the same lists, once to add up sizes and once to fill the pieces. Write_Level sends
 * these through a temporary file.
 */
#include "level/level_file.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/afs.h"
#include "gfx/cnt.h"
#include "level/record_fields.h"
#include "memory/vmm.h"
#include "platform/platform.h"

namespace {

constexpr size_t TextFieldSize = 256;
constexpr size_t MaxTextLength = 255;
constexpr size_t LinkSize = 4;
constexpr size_t IdentifierSize = LevelChunkIdentifierBytes;

// ---------------------------------------------------------------- record layouts

// A little-endian word at At, as LeWord reads it.
void PutLeWord(Byte* At, Word Value) {
    At[0] = Byte(Value);
    At[1] = Byte(Value >> 8);
}

// Takes the fields of a record from its file bytes, one after another.
class FieldReader {
public:
    // Does no bounds checks of its own: ReadRecord has made sure that the whole record is there.
    explicit FieldReader(const Byte* Bytes) : at_(Bytes) {}
    void Number(const char*, Word& Value) {
        Value = LeWord(at_);
        at_ += 2;
    }
    void Number(const char* Name, Integer& Value) {
        Word raw = 0;
        Number(Name, raw);
        Value = Integer(raw);
    }
    // A byte other than 0 counts as true, and FieldWriter writes true back as 1.
    void Flag(const char*, bool& Value) { Value = *at_++ != 0; }
    void Text(const char*, std::string& Value) {
        // The first byte is the length, so at most 255 characters are taken and the text stays
        // inside its 256-byte field. The position moves on by the full field however short the
        // text is.
        Value.assign(reinterpret_cast<const char*>(at_ + 1), at_[0]);
        at_ += TextFieldSize;
    }
    // These four bytes are not taken into the record; FieldWriter puts zeros in their place.
    void Link(const char*) { at_ += LinkSize; }

private:
    const Byte* at_;
};

// Puts the fields of a record into its file bytes; meaningless bytes are 0.
class FieldWriter {
public:
    explicit FieldWriter(Byte* Bytes) : at_(Bytes) {}
    void Number(const char*, Word Value) {
        PutLeWord(at_, Value);
        at_ += 2;
    }
    void Number(const char* Name, Integer Value) { Number(Name, Word(Value)); }
    void Flag(const char*, bool Value) { *at_++ = Value ? 1 : 0; }
    void Text(const char*, const std::string& Value) {
        // The length has to fit one byte: a text of 300 characters is cut to its first 255.
        const size_t length = std::min(Value.size(), MaxTextLength);
        at_[0] = Byte(length);
        std::copy_n(Value.data(), length, at_ + 1);
        std::fill(at_ + 1 + length, at_ + TextFieldSize, Byte{0});
        at_ += TextFieldSize;
    }
    void Link(const char*) { at_ = std::fill_n(at_, LinkSize, Byte{0}); }

private:
    Byte* at_;
};

// Walk_Fields names the fields in one order for both reader and writer, so a change there alters
// what is read and what is written together.
template <class R> void Decode(const Byte* Bytes, R& Record) {
    FieldReader fields(Bytes);
    Walk_Fields(fields, Record);
}

template <class R> void Encode(const R& Record, Byte* Bytes) {
    FieldWriter fields(Bytes);
    Walk_Fields(fields, Record);
}

// ---------------------------------------------------------------- reading

std::string Damaged(const std::string& Name, const std::string& What) {
    return "Level " + Name + " ist beschädigt: " + What;
}

std::string NoLevel(const std::string& Name, const std::string& What) {
    return Name + " ist keine Leveldatei: " + What;
}

// What the player reads: the file is none, or a level cut short.
const std::string NotReadable = "LEVELDATEI NICHT LESBAR.";
const std::string NoLevelFile = "DAS IST KEINE LEVELDATEI.";
const std::string DamagedLevel = "DIE LEVELDATEI IST BESCHAEDIGT.";

// The last name stands for whatever is left over, which is right only because ReadChunks asks
// after IsChunk has accepted the identifier.
const char* ChunkName(Word Identifier) {
    if (Identifier == CPatternChunk) return "Pattern";
    if (Identifier == CEbenenChunk) return "Ebenen";
    if (Identifier == CSignChunk) return "Schild";
    if (Identifier == CPlatChunk) return "Plattform";
    if (Identifier == CHeldChunk) return "Helden";
    return "Wesen";
}

// Goes through the file once from front to back. It keeps only a reference to the name, so it must
// not outlive the caller's string.
class LevelFileWalk {
public:
    LevelFileWalk(const std::string& Name, LevelFileVisitor& Visitor) : name_(Name), visitor_(Visitor) {}

    LevelReadResult Run() {
        platform::File file;
        const int64_t size = file.open_read(Assign(name_)) ? file.size() : -1;
        if (size < 0)
            return Refused(NotReadable, "Level " + name_ + " " + platform::why_not_readable(Assign(name_)) + ".");
        // Tested before the image is requested, so an oversized file costs no memory.
        if (size > MaxLevelFileBytes)
            return Refused(NoLevelFile, NoLevel(name_, "Datei ist mit " + std::to_string(size) + " Bytes zu groß."));
        // The whole file with one read; a shorter read is where the file ends.
        bytes_ = New_Image(size_t(size));
        // The number of bytes really read is what later length checks go by, not the size reported
        // at opening.
        size_ = file.read(bytes_, size_t(size));
        file.close();
        // Refusals come back as values, so the image is released on this one path whatever the
        // outcome. The blocks handed to the visitor point into it.
        const LevelReadResult result = ReadBytes();
        Release_Image(bytes_);
        return result;
    }

private:
    LevelReadResult ReadBytes() {
        TLevel kopf;
        if (!ReadRecord(kopf)) return Refused(NoLevelFile, NoLevel(name_, "Datei endet im Kopf."));
        // The visitor gets the header before its size is judged, so it may see dimensions that are
        // refused right after.
        visitor_.OnHeader(kopf);
        if (!LevelSizeValid(kopf.dX, kopf.dY))
            return Refused(NoLevelFile, NoLevel(name_, "Größe " + std::to_string(kopf.dX) + " x " +
                                                           std::to_string(kopf.dY) + " ist unzulässig."));
        // Two bytes per cell: 100 x 50 cells take 10000 bytes. Layers carry no length of their
        // own, so this value decides how much each one reads.
        map_bytes_ = Word(2 * kopf.dX * kopf.dY);
        return ReadChunks();
    }

    LevelReadResult ReadChunks() {
        for (;;) {
            const Longint offset = Longint(position_);
            // The end is accepted only between chunks; a header with no chunk after it is a
            // complete level.
            if (Remaining() == 0) return LevelReadResult{true, "", ""};
            if (Remaining() < IdentifierSize)
                return Refused(DamagedLevel, Damaged(name_, "Datei endet mitten in einer Blockkennung."));
            const Word identifier = LeWord(Take(IdentifierSize));
            visitor_.OnChunk(offset, identifier);
            if (!IsChunk(identifier)) {
                // Nothing in the file says how long an unknown chunk is, so only its identifier is
                // passed over and the search goes on with the next bytes. Each turn uses up an
                // identifier, so the loop comes to an end.
                visitor_.OnUnknown(identifier);
                continue;
            }
            if (!ReadPayload(identifier))
                return Refused(DamagedLevel, Damaged(name_, std::string("Datei endet mitten im ") +
                                                                ChunkName(identifier) + "-Block."));
        }
    }

    static bool IsChunk(Word Identifier) {
        for (Word id : {CPatternChunk, CEbenenChunk, CSignChunk, CPlatChunk, CHeldChunk, CWesenChunk})
            if (Identifier == id) return true;
        return false;
    }

    // Sorts the same six identifiers as IsChunk, the last by elimination. A new kind of chunk must
    // be added to IsChunk, here and in ChunkName, or it is taken for a CWesenChunk or skipped as
    // unknown.
    bool ReadPayload(Word Identifier) {
        if (Identifier == CPatternChunk) return ReadPattern();
        if (Identifier == CEbenenChunk) return ReadEbene();
        if (Identifier == CSignChunk) return ReadEntity(&LevelFileVisitor::OnSign);
        if (Identifier == CPlatChunk) return ReadEntity(&LevelFileVisitor::OnPlat);
        if (Identifier == CHeldChunk) return ReadEntity(&LevelFileVisitor::OnHeld);
        return ReadEntity(&LevelFileVisitor::OnWesen);
    }

    bool ReadPattern() {
        TPGrafik record;
        // The right-hand test runs after the record has been taken, so it measures what is left
        // for the tiles. On a short file the visitor is not called for this chunk.
        if (!ReadRecord(record) || Remaining() < PatternBytes) return false;
        visitor_.OnPattern(record, Take(PatternBytes));
        return true;
    }

    bool ReadEbene() {
        TEbene record;
        if (!ReadRecord(record) || Remaining() < map_bytes_) return false;
        visitor_.OnEbene(record, Take(map_bytes_), map_bytes_);
        return true;
    }

    // The record type R follows from the visitor method passed in, so the layout decoded and the
    // method called cannot disagree.
    template <class R> bool ReadEntity(void (LevelFileVisitor::*Deliver)(const R&)) {
        R record;
        if (!ReadRecord(record)) return false;
        (visitor_.*Deliver)(record);
        return true;
    }

    template <class R> bool ReadRecord(R& Record) {
        if (Remaining() < RecordSize<R>) return false;
        Decode(Take(RecordSize<R>), Record);
        return true;
    }

    // Cannot wrap below zero, since each Take comes after a check against this value.
    size_t Remaining() const { return size_ - position_; }

    // The next Bytes of the file; the caller has checked that they are there.
    Byte* Take(size_t Bytes) {
        Byte* at = bytes_ + position_;
        position_ += Bytes;
        return at;
    }

    static LevelReadResult Refused(const std::string& Note, const std::string& Message) {
        return LevelReadResult{false, Message, Note};
    }

    const std::string& name_;
    LevelFileVisitor& visitor_;
    Byte* bytes_ = nullptr;
    size_t size_ = 0;
    size_t position_ = 0;
    Word map_bytes_ = 0;
};

// Builds the open level from the chunks. The hero waits until the whole file
// has been read, so that a refused file leaves the hero record as it was.
class LevelBuilder : public LevelFileVisitor {
public:
    explicit LevelBuilder(bool ForEditor) : for_editor_(ForEditor) {}

    // Needs the level that ReadLevel opens with Start_Level before the walk begins.
    void OnHeader(const TLevel& Kopf) override { *Level = Kopf; }
    void OnChunk(Longint, Word) override {}
    void OnUnknown(Word) override {}

    // A heap overflow ends the program from any allocation below: each block
    // and record is in the level before the next allocation.
    void OnPattern(const TPGrafik& Record, Byte* Tiles) override {
        Byte* tiles = Kept(Tiles, PatternBytes);
        PPGrafik pattern = NewRecord<TPGrafik>();
        *pattern = Record;
        // Set after the record is copied, because the copy overwrites the pointer too.
        pattern->Grafik = tiles;
        Pattern_List_Insert(pattern);
    }

    void OnEbene(const TEbene& Record, Byte* Cells, Word MapBytes) override {
        Byte* cells = Kept(Cells, MapBytes);
        PEbene ebene = NewRecord<TEbene>();
        *ebene = Record;
        ebene->Daten = cells;
        Ebenen_List_Insert(ebene);
    }

    void OnSign(const TSign& Record) override {
        PSign sign = NewRecord<TSign>();
        *sign = Record;
        Sign_List_Insert(sign);
        sign->EditPic = LoadEntityPic(sign->EditName);
    }

    void OnPlat(const TPlat& Record) override {
        PPlat plat = NewRecord<TPlat>();
        *plat = Record;
        Plat_List_Insert(plat);
        // The game loads no pictures for platforms, while signs and OnWesen records get theirs in
        // both modes.
        if (for_editor_) {
            plat->EditPic = LoadEntityPic(plat->EditName);
            plat->SchalterPic = LoadEntityPic(plat->SchalterName);
        }
    }

    void OnWesen(const TWesen& Record) override {
        PWesen wesen = NewRecord<TWesen>();
        *wesen = Record;
        Wesen_List_Insert(wesen);
        wesen->EditPic = LoadEntityPic(wesen->EditName);
    }

    void OnHeld(const THeld& Record) override {
        hero_ = Record;
        hero_read_ = true;
    }

    // The last hero chunk into the hero record, which keeps its picture in
    // the game; the editor loads the picture named in the file.
    void CommitHero() {
        // Without a hero chunk the existing hero stays untouched, and a missing one stays missing.
        if (!hero_read_) return;
        if (Held == nullptr) Held = NewRecord<THeld>();
        // The copy below overwrites the picture as well, so it is set aside and put back.
        // Otherwise the game would lose it, and the editor could not free it before loading the
        // new one.
        TCel picture = Held->EditPic;
        *Held = hero_;
        Held->EditPic = picture;
        if (!for_editor_) return;
        FreeCel(Held->EditPic);
        Held->EditPic = LoadEntityPic(Held->EditName);
    }

private:
    static Byte* Kept(Byte* Bytes, Word Size) {
        void* block = nullptr;
        Take_Piece(block, Bytes, Size);
        return static_cast<Byte*>(block);
    }

    bool for_editor_;
    THeld hero_;
    bool hero_read_ = false;
};

// Each layer refers to the last tile set of its PatternName.
void LinkLayersToPatterns() {
    // Runs only after the whole file is read, since a layer may come before its tile set. The
    // first and last nodes only mark the ends of a list and are passed over. A layer whose name
    // matches nothing keeps its Pattern as it was.
    for (PEbene ebene = Ebenen_List_Anfang->Next; ebene != Ebenen_List_Ende; ebene = ebene->Next)
        for (PPGrafik pattern = Pattern_List_Anfang->Next; pattern != Pattern_List_Ende; pattern = pattern->Next)
            if (pattern->Name == ebene->PatternName) ebene->Pattern = pattern;
}

LevelReadResult ReadLevel(const std::string& Name, bool ForEditor) {
    // Lives until the function returns, so the hero picture loaded by CommitHero falls within the
    // batch too.
    const AFS_Cel_Batch each_picture_read_once;
    // Gives the builder an empty level to fill; OnHeader then replaces its header.
    Start_Level(TLevel{});
    if (ForEditor) {
        Level_Da = true;
        Level_Geaendert = false;
    }
    LevelBuilder builder(ForEditor);
    const LevelReadResult result = Walk_Level_File(Name, builder);
    if (!result.ok) {
        // Throws away what was built up to the refusal. The hero needs no undoing, because his
        // record is still waiting in the builder.
        Kill_Level_Without_Hero();
        if (ForEditor) Level_Da = false;
        return result;
    }
    LinkLayersToPatterns();
    builder.CommitHero();
    return result;
}

// ---------------------------------------------------------------- writing

// Adds up the bytes of a level file that are not in the level's blocks: the
// header, the identifiers and records, and zeros for missing blocks.
class LevelFileSize {
public:
    // Has the same three methods as LevelFilePieces, so that WriteChunks can run on either. What
    // is counted here must match what is taken there byte for byte.
    template <class R> void Chunk(Word, const R&) { bytes_ += IdentifierSize + RecordSize<R>; }
    void Header(const TLevel&) { bytes_ += TLevelSize; }
    void Block(const Byte* Bytes, size_t Count) {
        // A block that exists is written from its own memory and needs no room.
        if (Bytes == nullptr) bytes_ += Count;
    }
    size_t Bytes() const { return bytes_; }

private:
    size_t bytes_ = 0;
};

// A level file as pieces: the encoded header and records, built in memory of
// the size LevelFileSize found, between the tile sets and cell maps, which
// are written from where they lie.
class LevelFilePieces {
public:
    // The buffer never grows, so pointers into it stay valid in pieces_. Size must come from a
    // LevelFileSize pass over the same level.
    explicit LevelFilePieces(size_t Size) : own_(new Byte[Size]) {}

    template <class R> void Chunk(Word Identifier, const R& Record) {
        PutLeWord(Take(IdentifierSize), Identifier);
        Encode(Record, Take(RecordSize<R>));
    }

    void Header(const TLevel& Kopf) { Encode(Kopf, Take(TLevelSize)); }

    // A block that is missing is written as zeros.
    void Block(const Byte* Bytes, size_t Count) {
        if (Bytes == nullptr) {
            std::fill_n(Take(Count), Count, Byte{0});
            return;
        }
        // Closes the run of own bytes first, which keeps the pieces in file order: header and
        // first record, tile set, next record, and so on.
        EndRun();
        // Only the address is kept, so the level's blocks must stay in place until WriteTo or
        // Joined is done.
        pieces_.push_back({Bytes, Count});
    }

    // True when every byte went into Out and Out closed cleanly.
    bool WriteTo(platform::File& Out) {
        // Records after the last block are not yet a piece; without this the end of the file would
        // be missing.
        EndRun();
        size_t total = 0;
        for (const platform::Piece& p : pieces_) total += p.size;
        const bool complete = Out.write_pieces(pieces_) == total;
        // close stands first so that it is called even after a short write.
        return Out.close() && complete;
    }

    std::string Joined() {
        EndRun();
        std::string bytes;
        for (const platform::Piece& p : pieces_) bytes.append(static_cast<const char*>(p.bytes), p.size);
        return bytes;
    }

private:
    // Makes no check against the size of the buffer; it relies on the first pass having counted
    // each byte.
    Byte* Take(size_t Count) {
        Byte* at = own_.get() + used_;
        used_ += Count;
        return at;
    }

    // The own bytes since the last block become a piece.
    void EndRun() {
        // Two blocks in a row leave no own bytes between them, and then no empty piece is added.
        if (used_ > run_start_) pieces_.push_back({own_.get() + run_start_, used_ - run_start_});
        run_start_ = used_;
    }

    std::unique_ptr<Byte[]> own_;
    size_t used_ = 0;
    size_t run_start_ = 0;
    std::vector<platform::Piece> pieces_;
};

// A null Anfang stands for a list that was not set up and is treated as empty. Act does not see
// the two end nodes.
template <class T, class Action> void ForEachEntity(T* Anfang, T* Ende, Action Act) {
    if (Anfang == nullptr) return;
    for (T* node = Anfang->Next; node != Ende; node = node->Next) Act(*node);
}

// Both passes go through this one function, so size and content follow the same order and the same
// conditions. It needs an open level, because it reads *Level without a check.
template <class Out> void WriteChunks(Out& File) {
    const Word map_bytes = Word(CellMapBytes());
    File.Header(*Level);
    ForEachEntity(Pattern_List_Anfang, Pattern_List_Ende, [&](const TPGrafik& p) {
        File.Chunk(CPatternChunk, p);
        File.Block(p.Grafik, PatternBytes);
    });
    ForEachEntity(Ebenen_List_Anfang, Ebenen_List_Ende, [&](const TEbene& e) {
        File.Chunk(CEbenenChunk, e);
        File.Block(e.Daten, map_bytes);
    });
    ForEachEntity(Sign_List_Anfang, Sign_List_Ende, [&](const TSign& s) { File.Chunk(CSignChunk, s); });
    ForEachEntity(Plat_List_Anfang, Plat_List_Ende, [&](const TPlat& p) { File.Chunk(CPlatChunk, p); });
    ForEachEntity(Wesen_List_Anfang, Wesen_List_Ende, [&](const TWesen& w) { File.Chunk(CWesenChunk, w); });
    if (Held != nullptr) File.Chunk(CHeldChunk, *Held);
}

// The level must not change between the two passes. Returning the pieces is fine, as moving them
// leaves the heap buffer at its address.
LevelFilePieces OpenLevelPieces() {
    LevelFileSize size;
    WriteChunks(size);
    LevelFilePieces pieces(size.Bytes());
    WriteChunks(pieces);
    return pieces;
}

LevelWriteResult NotSaved(const std::string& Name, const std::string& Why, const std::string& Note) {
    return LevelWriteResult{false, "Level " + Name + " nicht gespeichert: " + Why, Note};
}

}  // namespace

LevelReadResult Walk_Level_File(const std::string& Name, LevelFileVisitor& Visitor) {
    return LevelFileWalk(Name, Visitor).Run();
}

LevelReadResult Load(const std::string& Name) { return ReadLevel(Name, false); }

LevelReadResult Read_Level_For_Editor(const std::string& Name) { return ReadLevel(Name, true); }

void Read_Beside(const std::string& Path) {
    const size_t slash = Path.rfind('/');
    // A path without a directory clears the setting of an earlier call. Otherwise the slash is
    // kept: "maps/one" gives "maps/".
    if (Path.empty() || slash == std::string::npos) return platform::set_beside_dir("", {});
    platform::set_beside_dir(Path.substr(0, slash + 1), {"*.cel", "*.pic", "*.dat"});
}

// The target file is not touched until put_in_place, so a failure before that leaves the old level
// as it was.
LevelWriteResult Write_Level(const std::string& Name) {
    if (Level == nullptr) return NotSaved(Name, "kein Level offen.", "KEIN LEVEL GEOEFFNET.");
    const std::string target = Assign(Name);
    // Asked explicitly, because on POSIX systems a rename goes by the rights of the directory and
    // would replace a write-protected file.
    if (platform::write_protected(target))
        return NotSaved(Name, target + " ist schreibgeschützt.", "NICHT GESPEICHERT: DATEI IST SCHREIBGESCHUETZT.");
    LevelFilePieces pieces = OpenLevelPieces();
    platform::TemporaryFile out;
    if (!out.create(target))
        return NotSaved(Name, "neben " + target + " lässt sich keine Datei anlegen.",
                        "NICHT GESPEICHERT: DATEI LAESST SICH NICHT ANLEGEN.");
    if (!pieces.WriteTo(out.file()))
        return NotSaved(Name, "Schreibfehler in " + out.path() + " (Datenträger voll?).",
                        "NICHT GESPEICHERT: FEHLER BEIM SCHREIBEN.");
    // Taken before the rename is tried, so that the message can name the temporary file
    // afterwards.
    const std::string temporary = out.path();
    if (!out.put_in_place())
        return NotSaved(Name, temporary + " lässt sich nicht in " + target + " umbenennen.",
                        "NICHT GESPEICHERT: DATEI LAESST SICH NICHT ERSETZEN.");
    // Cleared only after the file is in place; after a failed save the level still counts as
    // changed.
    Level_Geaendert = false;
    return LevelWriteResult{true, "", ""};
}

// Gives the bytes Write_Level would put into the file, missing blocks as zeros included, or an
// empty string when no level is open.
std::string Level_File_Bytes() {
    if (Level == nullptr) return "";
    return OpenLevelPieces().Joined();
}
