"""A session loaded in the host program: the sliders' values reach the canvas as their texts show them."""

# A slider saved at a value past the default range, as a user leaves it after widening the range.
SCRIPT = '''
import json, os
home = os.environ["HOME"]
cases = [("basic.intslider.IntSlider", {"start": "0", "step": "5", "end": "200", "current_value": "150"}, 150),
         ("basic.floatslider.FloatSlider", {"start": "0.0", "step": "0.5", "end": "10.0", "current_value": "7.5"}, 7.5)]
for type_, texts, expected in cases:
    slider = plexora.add_node(type_, 0, 0)
    shown = plexora.add_node("basic.print.Print", 400, 0)
    plexora.connect(slider, "value", shown, "in")
    path = os.path.join(home, "slider.json")
    plexora.save_session(path)
    with open(path) as file:
        session = json.load(file)
    session["nodes"][slider]["custom"].update(texts)
    with open(path, "w") as file:
        json.dump(session, file)

    plexora.load_session(path)
    assert plexora.node_property(slider, "current_value") == texts["current_value"]
    value = plexora.output_value(slider, "value")
    assert value == expected and type(value) is type(expected), (type_, value)
    assert plexora.node_property(shown, "display").endswith(repr(expected)), plexora.node_property(shown, "display")
    later = plexora.add_node("basic.print.Print", 400, 300)
    plexora.connect(slider, "value", later, "in")
    assert plexora.node_property(later, "display").endswith(repr(expected)), plexora.node_property(later, "display")
    for node in plexora.node_ids():
        plexora.delete_node(node)
'''


def test_loaded_sliders_record_and_pass_on_the_value_their_texts_show(run_host):
    result = run_host(SCRIPT)
    assert result.returncode == 0, result.stderr
