/*
 * Runs the four sentries on the rim around the board and the one shot each can have in flight.
 * MoveSentry slides a sentry towards the marker and launches its shot; MoveShot carries that shot
 * on until it leaves the board or hits. Sentries are drawn in the drawing target and copied over,
 * while shots are painted on the display alone, so the virtual screen holds none. InitSentries
 * must run first, since Edge selects the movement case.
 */
#include "game/play/sentries.h"

#include "game/graphics/graphics.h"
#include "game/play/play_loop.h"
#include "game/play/rendering.h"
#include "game/state/game_state.h"
#include "game/sound/effects.h"

namespace {

struct SentryStart {
  uint16_t col, row;
  uint8_t spriteNumber;
};
// By edge: top, right, bottom, left.
constexpr SentryStart SentryStarts[SentryCount + 1] = {
    {0, 0, 0}, {15, 0, 4}, {31, 8, 5}, {15, 18, 2}, {0, 8, 3}};

// Shot pictures by edge: the top sentry shoots down, the right one left, and so on.
constexpr uint8_t ShotSprites[SentryCount + 1] = {0, 13, 14, 11, 12};

bool AlongColumns(const SentryRecord& sentry) { return sentry.Edge == 1 || sentry.Edge == 3; }

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

void CopyCellBox(const Sprite& sprite, int col, int row) {
  const int x = CellX(col);
  const int y = CellY(row);
  CopyBoxToDisplay(x, y, x + sprite.Width, y + sprite.Height);
}

}  // namespace

void InitSentries() {
  for (int s = 1; s <= SentryCount; ++s) {
    SentryRecord& sentry = Sentry[s];
    sentry.ShotActive = false;
    sentry.PrevCol = 0;
    sentry.PrevRow = 0;
    sentry.Step = 0;
    sentry.Col = SentryStarts[s].col;
    sentry.Row = SentryStarts[s].row;
    sentry.Edge = static_cast<int16_t>(s);
    sentry.SpriteNumber = SentryStarts[s].spriteNumber;
  }
}

void MoveSentry(int s) {
  SentryRecord& sentry = Sentry[s];
  if (AlongColumns(sentry)) {
    // A sentry already level with the marker steps +1: with both at column 10 it goes to 11 this
    // turn and back to 10, in line, the next. At column 30 the clamp holds it in line.
    sentry.Step = Player.Col < sentry.Col ? -1 : 1;
    sentry.Col = static_cast<uint16_t>(Clamp(sentry.Col + sentry.Step, 1, BoardColumns));
  } else {
    sentry.Step = Player.Row < sentry.Row ? -1 : 1;
    sentry.Row = static_cast<uint16_t>(Clamp(sentry.Row + sentry.Step, 1, BoardRows));
  }
  // Only the coordinate along the edge can match; the other lies outside the board, as row 0 does
  // for the top sentry.
  if ((sentry.Col == Player.Col || sentry.Row == Player.Row) && !sentry.ShotActive) {
    sentry.Step = 0;
    sentry.ShotActive = true;
    switch (sentry.Edge) {
      // The shot enters on the board cell beside the sentry and is first drawn by MoveShot, one
      // cell further on. A marker standing on the entry cell is caught by the scan in PlayPass.
      case 1: sentry.ShotCol = static_cast<uint8_t>(sentry.Col); sentry.ShotRow = 1; break;
      case 2: sentry.ShotCol = BoardColumns; sentry.ShotRow = static_cast<uint8_t>(sentry.Row); break;
      case 3: sentry.ShotCol = static_cast<uint8_t>(sentry.Col); sentry.ShotRow = BoardRows; break;
      case 4: sentry.ShotCol = 1; sentry.ShotRow = static_cast<uint8_t>(sentry.Row); break;
    }
    sentry.ShotPrevCol = sentry.ShotCol;
    sentry.ShotPrevRow = sentry.ShotRow;
    PlayEffect(EffectFire);
  }
  DrawSentry(s);
}

void DrawSentry(int s) {
  SentryRecord& sentry = Sentry[s];
  const Sprite& picture = SpriteTable[sentry.SpriteNumber];
  RestoreBehind(CellX(sentry.PrevCol), CellY(sentry.PrevRow), picture);
  DrawSprite(CellX(sentry.Col), CellY(sentry.Row), picture);
  CopyCellBox(picture, sentry.PrevCol, sentry.PrevRow);
  CopyCellBox(picture, sentry.Col, sentry.Row);
  sentry.PrevCol = sentry.Col;
  sentry.PrevRow = sentry.Row;
}

void MoveShot(int s) {
  SentryRecord& sentry = Sentry[s];
  if (!sentry.ShotActive) return;
  switch (sentry.Edge) {
    case 1: ++sentry.ShotRow; break;
    case 2: --sentry.ShotCol; break;
    case 3: --sentry.ShotRow; break;
    case 4: ++sentry.ShotCol; break;
  }
  if (sentry.ShotCol < 1 || sentry.ShotCol > BoardColumns || sentry.ShotRow < 1 ||
      sentry.ShotRow > BoardRows)
    sentry.ShotActive = false;
  TargetDisplay();
  // Redrawing the cell from Board wipes the shot's last picture, so shots need no saved
  // background.
  DrawCell(sentry.ShotPrevCol, sentry.ShotPrevRow);
  TargetVirtual();
  if (sentry.ShotCol == Player.Col && sentry.ShotRow == Player.Row) {
    if (ShieldCountdown != 0) {
      ShieldCountdown = ShotPeriod + 50;
    } else {
      PlayerHit = true;
      // A hit ends the shot here, whereas a shielded marker lets it fly on.
      sentry.ShotActive = false;
    }
  }
  if (sentry.ShotActive) {
    TargetDisplay();
    DrawSpriteTransparent(CellX(sentry.ShotCol), CellY(sentry.ShotRow),
                          SpriteTable[ShotSprites[sentry.Edge]]);
    TargetVirtual();
  }
  // An ended shot can leave row 0 or 18 here; MoveShot then returns early until MoveSentry sets a
  // new start cell.
  sentry.ShotPrevCol = sentry.ShotCol;
  sentry.ShotPrevRow = sentry.ShotRow;
}
