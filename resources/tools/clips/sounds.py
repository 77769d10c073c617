"""Registry of clip recipes: RECIPES[block] (ctx, seconds) -> mono array or stereo pair."""

RECIPES = {}


def clip(*blocks):
    def reg(fn):
        for b in blocks:
            RECIPES[b] = fn
        return fn
    return reg


import sounds_voice  # noqa: E402,F401
import sounds_fx  # noqa: E402,F401
import sounds_music  # noqa: E402,F401
