"""A speech server for the screen reader Orca that speaks nothing and writes
each utterance to the file ORCA_SPEECH_LOG names, one a line, so that a test
reads what a blind user would hear. Orca loads it as its speech server
factory (its settings' speechServerFactory) from PYTHONPATH."""
import os

from orca import speechserver


def _log(text):
    path = os.environ.get('ORCA_SPEECH_LOG')
    if path and text and text.strip():
        with open(path, 'a', encoding='utf-8') as f:
            f.write(' '.join(text.split()) + '\n')


class SpeechServer(speechserver.SpeechServer):
    _active = None

    @staticmethod
    def getFactoryName():
        return 'speech log'

    @staticmethod
    def getSpeechServers():
        return [SpeechServer.getSpeechServer()]

    @staticmethod
    def getSpeechServer(info=None):
        if SpeechServer._active is None:
            SpeechServer._active = SpeechServer()
        return SpeechServer._active

    @staticmethod
    def shutdownActiveServers():
        SpeechServer._active = None

    def getInfo(self):
        return ['speech log', 'speech-log']

    def getVoiceFamilies(self):
        return []

    def speakCharacter(self, character, acss=None):
        _log(character)

    def speakKeyEvent(self, event, acss=None):
        _log(event.getKeyName() if hasattr(event, 'getKeyName') else str(event))

    def speak(self, text=None, acss=None, interrupt=True):
        _log(text)

    def sayAll(self, utteranceIterator, progressCallback):
        for context, acss in utteranceIterator:
            _log(context.utterance)

    # Voices, rates and punctuation change nothing in a log.
    def increaseSpeechRate(self, step=5):
        pass

    def decreaseSpeechRate(self, step=5):
        pass

    def increaseSpeechPitch(self, step=0.5):
        pass

    def decreaseSpeechPitch(self, step=0.5):
        pass

    def updateCapitalizationStyle(self):
        pass

    def updatePunctuationLevel(self):
        pass

    def stop(self):
        pass

    def shutdown(self):
        pass

    def reset(self, text=None, acss=None):
        pass
