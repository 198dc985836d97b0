// Library functions SDL's Web Audio backend calls from its inline JavaScript; emscripten only
// includes what something depends on, so the game pulls them in through this one function.
mergeInto(LibraryManager.library, {
  kemora_web_audio_deps__deps: ['$autoResumeAudioContext', '$dynCall'],
  kemora_web_audio_deps: function () {},

  // Self-voicing through the Web Speech API. The browser keeps the queue; an utterance that
  // interrupts cancels what is spoken and waiting first. Languages are the game's codes ("vi",
  // "en"), given to the browser as its tags. Pages without the API say nothing.
  kemora_speech_speak: function (text, language, volume, interrupt) {
    var synth = window.speechSynthesis;
    if (!synth || typeof SpeechSynthesisUtterance === 'undefined') return;
    var words = UTF8ToString(text);
    var code = UTF8ToString(language);
    var u = new SpeechSynthesisUtterance(words);
    u.lang = code === 'vi' ? 'vi-VN' : code === 'en' ? 'en-US' : code;
    u.volume = Math.max(0, Math.min(1, volume));
    var voices = synth.getVoices ? synth.getVoices() : [];
    for (var i = 0; i < voices.length; i++) {
      if (voices[i].lang && voices[i].lang.toLowerCase().indexOf(code) === 0) { u.voice = voices[i]; break; }
    }
    if (interrupt) synth.cancel();
    synth.speak(u);
  },
  kemora_speech_cancel: function () {
    if (window.speechSynthesis) window.speechSynthesis.cancel();
  },
  kemora_speech_busy: function () {
    var synth = window.speechSynthesis;
    if (!synth) return 0;
    if (synth.speaking) return 1;
    // A browser without a single voice keeps an utterance pending for ever: nothing waits on it.
    return synth.pending && synth.getVoices && synth.getVoices().length > 0 ? 1 : 0;
  },
});
