// The game's components register themselves with the engine from their own files;
// this file keeps the game library non-empty while it has none.
