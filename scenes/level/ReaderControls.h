// The reader's controls of a story level, over the reading pace:
//  - hiding the interface (H, a right click, a two-finger tap): every canvas (bubbles, HUD,
//    panels) goes until the next key, press or wheel turn, which only brings it back; the story
//    holds while it is hidden;
//  - the keys and gestures list (F1, or "?" on the pause card), in the game's language: keys and
//    mouse on the desktop, touch on phones, both in the browser;
//  - the rollback (Page Up, the wheel turned up, the HUD's back button): one line back per
//    press; where none may be gone back to, a line on screen says why, and the wheel turned
//    up then opens the past lines (the backlog) as it did before;
//  - the mid-level resume: a level entered from the store plays on from its stored resume
//    point (the start of the last line shown whole), with the "Previously" card over it.
#pragma once
#include <string>
#include <vector>

namespace kemora {

class Button;
class GameObject;
class World;

// Which rows the keys list shows.
enum class KeysFor { Desktop, Phone, Browser };
KeysFor KeysForThisBuild();

// One row of the keys list: the key or gesture and what it does, both terms of the text tables.
struct KeyRow {
    const char* keys;
    const char* action;
};
const std::vector<KeyRow>& KeyboardRows();
const std::vector<KeyRow>& TouchRows();

// Builds the keys screen (hidden) under `root`; F1 or Escape closes it.
GameObject* BuildKeysScreen(World& w, GameObject& root, KeysFor rows);

// The HUD's back button, left of the reading HUD that ends `hudRight` units left of the top
// right corner; built with the HUD, under the panels. None in runs that keep the seed scene.
Button* BuildRollbackButton(GameObject& root, float hudRight, float hudTop, float hudSize);
// Builds the controls under the level UI's root (what the back button does, the notice line,
// the keys screen and its "?" on the pause card `pauseCard`), above the panels. Nothing in runs
// that keep the seed scene.
void BuildReaderControls(World& w, GameObject& root, GameObject* pauseCard, Button* backButton);

}  // namespace kemora
