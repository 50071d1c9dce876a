// assetc: compiles the text sources of assets/ into the files of the game folder, checking them
// on the way. One output per call, so the build can track each file on its own:
//   assetc title   palette.txt title.txt     ZanbRel.SQU
//   assetc sprites palette.txt sprites.txt   ZanbRel.SGP
//   assetc level   levelNNN.txt              ZanbNNNN.Rel
//   assetc scores  highscores.txt            Zanbrel.Hig
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/assetc/asset_checks.h"
#include "tools/assetc/asset_formats.h"
#include "tools/assetc/asset_text.h"

namespace {

// Returns 2, so that a build script can tell a wrong call from the 1 that stands for bad input or
// an output that cannot be written.
int Usage() {
  std::fprintf(stderr,
               "usage: assetc title PALETTE TITLE OUT.SQU\n"
               "       assetc sprites PALETTE SPRITES OUT.SGP\n"
               "       assetc level LEVEL OUT.Rel\n"
               "       assetc scores SCORES OUT.Hig\n");
  return 2;
}

// The Compile functions return this value directly, and main passes it on as the exit status.
int Failure(const std::string& error) {
  std::fprintf(stderr, "assetc: %s\n", error.c_str());
  return 1;
}

int Write(const std::string& path, const Bytes& bytes) {
  if (WriteBinaryFile(path, bytes)) return 0;
  std::fprintf(stderr, "assetc: %s: cannot be written\n", path.c_str());
  return 1;
}

// Both picture files are drawn in the colours of the one palette.
bool ReadPictures(const std::string& palettePath, const std::string& source, PaletteBytes& palette,
                  std::vector<PictureGrid>& pictures, std::string& error) {
  // The palette is read first, and if it fails the picture file is not opened, so error holds the
  // message of whichever reader failed.
  return ReadPaletteText(palettePath, palette, error) && ReadPictureText(source, pictures, error);
}

int CompileTitle(const std::string& palettePath, const std::string& source, const std::string& out) {
  PaletteBytes palette;
  std::vector<PictureGrid> pictures;
  std::string error;
  if (!ReadPictures(palettePath, source, palette, pictures, error)) return Failure(error);
  // Tested before pictures[0] is used, as a file with only a legend reads successfully and gives
  // no pictures.
  if (pictures.size() != 1) return Failure(source + ": expected exactly one picture");
  // Messages from the readers already begin with the path, but those from the checks do not, so
  // the source path is added here. The other commands do the same.
  if (!CheckTitle(pictures[0], palette, error)) return Failure(source + ": " + error);
  return Write(out, EncodePicture(pictures[0], &palette));
}

int CompileSprites(const std::string& palettePath, const std::string& source, const std::string& out) {
  PaletteBytes palette;
  std::vector<PictureGrid> sprites;
  std::string error;
  if (!ReadPictures(palettePath, source, palette, sprites, error)) return Failure(error);
  if (!CheckSpriteSet(sprites, palette, error)) return Failure(source + ": " + error);
  // The records are joined with nothing between them; each one's own length marks where the next
  // begins. They carry no palette, which serves here only to check the colours.
  Bytes group;
  for (const PictureGrid& sprite : sprites) {
    Bytes record = EncodePicture(sprite, nullptr);
    group.insert(group.end(), record.begin(), record.end());
  }
  return Write(out, group);
}

int CompileLevel(const std::string& source, const std::string& out) {
  BoardBytes board;
  std::string error;
  if (!ReadLevelText(source, board, error)) return Failure(error);
  if (!CheckLevel(board, error)) return Failure(source + ": " + error);
  // A level file is the bare board, 30 * 17 = 510 bytes, in the column order BoardBytes already
  // has.
  return Write(out, Bytes(board.begin(), board.end()));
}

int CompileScores(const std::string& source, const std::string& out) {
  std::vector<ScoreEntry> entries;
  std::string error;
  if (!ReadScoreText(source, entries, error)) return Failure(error);
  // This must come before encoding, which trusts the name lengths and the number of entries. Ten
  // places give 190 bytes.
  if (!CheckScores(entries, error)) return Failure(source + ": " + error);
  return Write(out, EncodeHighScores(entries));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  // argc includes the program name and the command, so three file arguments make 5. A known
  // command with the wrong number of arguments falls through to the usage text.
  if (command == "title" && argc == 5) return CompileTitle(argv[2], argv[3], argv[4]);
  if (command == "sprites" && argc == 5) return CompileSprites(argv[2], argv[3], argv[4]);
  if (command == "level" && argc == 4) return CompileLevel(argv[2], argv[3]);
  if (command == "scores" && argc == 4) return CompileScores(argv[2], argv[3]);
  return Usage();
}
