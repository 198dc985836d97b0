// Library functions SDL's Web Audio backend calls from its inline JavaScript; emscripten only
// includes what something depends on, so the game pulls them in through this one function.
mergeInto(LibraryManager.library, {
  kemora_web_audio_deps__deps: ['$autoResumeAudioContext', '$dynCall'],
  kemora_web_audio_deps: function () {},
});
