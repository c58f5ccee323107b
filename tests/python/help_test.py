"""help(tavo): the module, the world and every one of its methods and properties say what they
do."""

import pydoc

import tavo


def test_help_describes_everything_a_user_can_call():
    text = pydoc.render_doc(tavo, renderer=pydoc.plaintext)
    assert "(11, 39)" in text and "class World" in text
    public = [name for name in dir(tavo.World) if not name.startswith("_")]
    undocumented = [name for name in public if not (getattr(tavo.World, name).__doc__ or "").strip()]
    assert not undocumented
    assert "cannot be interrupted" in tavo.World.step.__doc__
