// What a host sees when it scans the module and creates instances.

#include "clap_test_kit.hpp"
#include "hummerlin_version.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

namespace hummerlin::host::clap::test {
namespace {

// Loads the module as a host's scan does and pins what it declares: entry, factory, descriptor,
// extensions, ports and fixed properties. The path runs from the entry to the factory, from there
// to an instance, and from the instance to its extensions by id. The lookups by id are also tried
// with near misses, such as an id one character too long or too short, which must give null. Most
// expectations are literals, so a deliberate change to the plug-in's identity or ports has to be
// repeated here.
TEST(ClapScan, EntryDeclaresItsVersionAndOnlyThePluginFactory) {
    const ClapModule& m = ClapModule::get();
    ASSERT_NE(m.entry, nullptr) << m.error;
    EXPECT_EQ(m.entry->clap_version.major, 1u);
    EXPECT_EQ(m.entry->clap_version.minor, 2u);
    EXPECT_EQ(m.entry->clap_version.revision, 2u);
    ASSERT_NE(m.factory, nullptr) << m.error;
    for (const char* id : {static_cast<const char*>(nullptr), "", "clap.plugin-factory2",
                           "clap.plugin-factor", "clap.preset-discovery-factory/2"}) {
        EXPECT_EQ(m.entry->get_factory(id), nullptr) << (id ? id : "(null)");
    }
}

TEST(ClapScan, DescriptorHoldsTheIdentity) {
    const clap_plugin_factory* f = ClapModule::get().factory;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->get_plugin_count(f), 1u);
    // With one plug-in, index 1 is the first invalid one; the largest 32-bit value catches an
    // index turned negative by a signed conversion.
    EXPECT_EQ(f->get_plugin_descriptor(f, 1), nullptr);
    EXPECT_EQ(f->get_plugin_descriptor(f, 0xFFFFFFFFu), nullptr);
    const clap_plugin_descriptor* d = f->get_plugin_descriptor(f, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->clap_version.major, 1u);
    EXPECT_EQ(d->clap_version.minor, 2u);
    EXPECT_EQ(d->clap_version.revision, 2u);
    EXPECT_STREQ(d->id, "com.quillbarrowfern.hummerlin");
    EXPECT_STREQ(d->name, "Hummerlin");
    EXPECT_STREQ(d->vendor, "quillbarrowfern");
    // Taken from the product's version constant, so a new release needs no edit here. string_view
    // compares the characters, not the pointers.
    EXPECT_EQ(std::string_view(d->version), PRODUCT_VERSION);
    EXPECT_STREQ(d->description, "Sing into a track, MIDI notes come out.");
    // A string_view built from a null pointer is undefined behaviour, so this has to stop the test
    // first.
    ASSERT_NE(d->url, nullptr);
    EXPECT_EQ(std::string_view(d->url).size(), 44u);
    EXPECT_STREQ(d->manual_url, d->url);
    EXPECT_EQ(d->support_url, nullptr);
    ASSERT_NE(d->features, nullptr);
    EXPECT_STREQ(d->features[0], "audio-effect");
    EXPECT_STREQ(d->features[1], "utility");
    EXPECT_STREQ(d->features[2], "note-detector");
    // CLAP ends the feature list with a null pointer, so this checks both the terminator and that
    // no fourth feature follows.
    EXPECT_EQ(d->features[3], nullptr);
}

TEST(ClapScan, CreatePluginOnlyForTheExactId) {
    const clap_plugin_factory* f = ClapModule::get().factory;
    ASSERT_NE(f, nullptr);
    TestHost host;
    // The ids differ from the real one by an added character, a missing one and the case of the
    // prefix, so comparing prefixes or ignoring case would fail.
    for (const char* id : {static_cast<const char*>(nullptr), "", "com.quillbarrowfern.hummerlin2",
                           "com.quillbarrowfern.hummerli", "COM.quillbarrowfern.hummerlin"}) {
        EXPECT_EQ(f->create_plugin(f, &host.host, id), nullptr) << (id ? id : "(null)");
    }
    const clap_plugin* p = f->create_plugin(f, &host.host, PLUGIN_ID);
    ASSERT_NE(p, nullptr);
    // Compares pointers: the instance must refer to the factory's own descriptor, not to a copy
    // with the same text.
    EXPECT_EQ(p->desc, f->get_plugin_descriptor(f, 0));
    // Destroyed without init, which CLAP permits right after creation.
    p->destroy(p);
}

TEST(ClapScan, ManyInstancesLiveSideBySide) {
    TestHost host;
    // Declared after host, so the instances still alive at the end are destroyed before the host
    // they use.
    std::vector<std::unique_ptr<Instance>> all;
    // Each round adds 24 and then drops the odd positions: 24 leaves 12, 36 leaves 18 and 42
    // leaves 21. New instances therefore join older ones that have already seen others go.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 24; ++i) {
            all.push_back(std::make_unique<Instance>(host));
            // Each instance of a round gets its own rate and block size. The smallest maximum is
            // 64 frames, which is what the call below processes.
            ASSERT_TRUE(all.back()->activate(44100.0 + i, 64 + i));
        }
        // Each keeps its own values.
        InputList ev;
        ev.add(param_value(OCTAVE, 4.0));
        std::vector<float> buf(64, 0.0f);
        EXPECT_EQ(all[3]->process(64, {buf.data()}, {buf.data()}, &ev),
                  CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
        EXPECT_EQ(all[3]->value(OCTAVE), 4.0);
        // Position 4 holds an untouched instance in every round: the one changed sits at 3, an odd
        // position, and is destroyed at the end of its round.
        EXPECT_EQ(all[4]->value(OCTAVE), 2.0);
        // Destroy every other one, in a different order than made.
        for (std::size_t i = all.size(); i-- > 0;) {
            // Walking from the back, an erase moves only the elements already visited, so the
            // positions still to come keep their parity.
            if (i % 2 == 1) {
                all.erase(all.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
}

TEST(ClapScan, ExtensionSetIsExact) {
    TestHost host;
    Instance inst(host);
    ASSERT_NE(inst.p, nullptr);
    // The last two ids are offered everywhere but on Windows, where the list below refuses them
    // instead.
    const char* offered[] = {"clap.audio-ports", "clap.audio-ports-config", "clap.gui",
                             "clap.latency", "clap.note-ports", "clap.params",
                             "clap.remote-controls/2", "clap.render", "clap.state", "clap.tail",
#ifndef _WIN32
                             // The editor runs from the host's run loop on Linux.
                             "clap.timer-support", "clap.posix-fd-support"
#endif
    };
    for (const char* id : offered) {
        EXPECT_NE(inst.p->get_extension(inst.p, id), nullptr) << id;
    }
    // Several are near misses of offered ids: "clap.stat" is cut short, "clap.params2" is too
    // long, and "clap.remote-controls" lacks its version suffix. When the plug-in gains an
    // extension named here, its id has to move to the list above.
    const char* refused[] = {nullptr,
#ifdef _WIN32
                             // The Win32 window runs from the host's message loop by itself.
                             "clap.timer-support", "clap.posix-fd-support",
#endif
                             "", "clap.voice-info", "clap.remote-controls",
                             "clap.remote-controls.draft/2", "clap.audio-ports-config-info/1",
                             "clap.note-name", "clap.params2", "clap.stat", "clap.thread-pool"};
    for (const char* id : refused) {
        EXPECT_EQ(inst.p->get_extension(inst.p, id), nullptr) << (id ? id : "(null)");
    }
}

TEST(ClapScan, PortsAndLayouts) {
    TestHost host;
    Instance inst(host);
    const clap_plugin* p = inst.p;
    ASSERT_NE(inst.audio_ports, nullptr);
    ASSERT_NE(inst.ports_config, nullptr);
    EXPECT_EQ(inst.audio_ports->count(p, true), 1u);
    EXPECT_EQ(inst.audio_ports->count(p, false), 1u);

    // Checks both directions against one layout, so it can be called again after each select. A
    // fatal assertion inside leaves only the lambda, not the test.
    const auto expect_ports = [&](std::uint32_t channels, const char* type) {
        for (const bool is_input : {true, false}) {
            clap_audio_port_info info{};
            ASSERT_TRUE(inst.audio_ports->get(p, 0, is_input, &info));
            EXPECT_EQ(info.id, is_input ? 0u : 1u);
            EXPECT_STREQ(info.name, is_input ? "Input" : "Output");
            EXPECT_EQ(info.flags, CLAP_AUDIO_PORT_IS_MAIN);
            EXPECT_EQ(info.channel_count, channels);
            EXPECT_STREQ(info.port_type, type);
            // The pair is the id of the opposite port: input 0 names output 1 and output 1 names
            // input 0.
            EXPECT_EQ(info.in_place_pair, is_input ? 1u : 0u);
        }
    };
    expect_ports(1, "mono");
    clap_audio_port_info info{};
    EXPECT_FALSE(inst.audio_ports->get(p, 1, true, &info));
    EXPECT_FALSE(inst.audio_ports->get(p, 0, false, nullptr));

    EXPECT_EQ(inst.ports_config->count(p), 2u);
    const char* names[] = {"Mono", "Stereo"};
    for (std::uint32_t i = 0; i < 2; ++i) {
        clap_audio_ports_config c{};
        ASSERT_TRUE(inst.ports_config->get(p, i, &c));
        // A layout's id equals its index, which is why select below can be given 0 and 1.
        EXPECT_EQ(c.id, i);
        EXPECT_STREQ(c.name, names[i]);
        EXPECT_EQ(c.input_port_count, 1u);
        EXPECT_EQ(c.output_port_count, 1u);
        EXPECT_TRUE(c.has_main_input && c.has_main_output);
        // Index 0 is mono and index 1 stereo, so the channel count is the index plus one.
        EXPECT_EQ(c.main_input_channel_count, i + 1);
        EXPECT_EQ(c.main_output_channel_count, i + 1);
        EXPECT_STREQ(c.main_input_port_type, i == 0 ? "mono" : "stereo");
        EXPECT_STREQ(c.main_output_port_type, i == 0 ? "mono" : "stereo");
    }
    clap_audio_ports_config c{};
    EXPECT_FALSE(inst.ports_config->get(p, 2, &c));
    EXPECT_FALSE(inst.ports_config->get(p, 0, nullptr));
    // An unknown layout is refused, and the ports listed next must still be the mono ones.
    EXPECT_FALSE(inst.ports_config->select(p, 2));
    expect_ports(1, "mono");
    EXPECT_TRUE(inst.ports_config->select(p, 1));
    expect_ports(2, "stereo");
    EXPECT_TRUE(inst.ports_config->select(p, 0));
    expect_ports(1, "mono");

    const auto* notes =
        static_cast<const clap_plugin_note_ports*>(p->get_extension(p, CLAP_EXT_NOTE_PORTS));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->count(p, true), 1u);
    EXPECT_EQ(notes->count(p, false), 1u);
    clap_note_port_info n{};
    EXPECT_FALSE(notes->get(p, 1, true, &n));
    EXPECT_FALSE(notes->get(p, 1, false, &n));
    EXPECT_FALSE(notes->get(p, 0, false, nullptr));
    EXPECT_FALSE(notes->get(p, 0, true, nullptr));
    ASSERT_TRUE(notes->get(p, 0, false, &n));
    // Note ports number the other way round from audio ports: here the output has id 0 and the
    // input id 1.
    EXPECT_EQ(n.id, 0u);
    // A bit set: 3 is 1 and 2 together. Both ports support the two dialects but prefer different
    // ones, the output 1 and the input 2.
    EXPECT_EQ(n.supported_dialects, 3u);
    EXPECT_EQ(n.preferred_dialect, 1u);
    EXPECT_STREQ(n.name, "Note Output");
    ASSERT_TRUE(notes->get(p, 0, true, &n));
    EXPECT_EQ(n.id, 1u);
    EXPECT_EQ(n.supported_dialects, 3u);
    EXPECT_EQ(n.preferred_dialect, 2u); // MIDI
    EXPECT_STREQ(n.name, "MIDI In");
}

TEST(ClapScan, LatencyTailRenderRemoteControls) {
    TestHost host;
    Instance inst(host);
    const clap_plugin* p = inst.p;
    const auto* latency =
        static_cast<const clap_plugin_latency*>(p->get_extension(p, CLAP_EXT_LATENCY));
    const auto* tail = static_cast<const clap_plugin_tail*>(p->get_extension(p, CLAP_EXT_TAIL));
    const auto* render =
        static_cast<const clap_plugin_render*>(p->get_extension(p, CLAP_EXT_RENDER));
    const auto* remote = static_cast<const clap_plugin_remote_controls*>(
        p->get_extension(p, CLAP_EXT_REMOTE_CONTROLS));
    // Stops the test before any of the four pointers is used, should one be null.
    ASSERT_TRUE(latency && tail && render && remote);
    EXPECT_EQ(latency->get(p), 0u);
    EXPECT_EQ(tail->get(p), 0u);
    EXPECT_FALSE(render->has_hard_realtime_requirement(p));
    EXPECT_TRUE(render->set(p, CLAP_RENDER_OFFLINE));
    EXPECT_TRUE(render->set(p, CLAP_RENDER_REALTIME));
    // An unknown mode is accepted like the two known ones.
    EXPECT_TRUE(render->set(p, 99));
    // The extension is offered although it has no pages, so page 0 must already be refused.
    EXPECT_EQ(remote->count(p), 0u);
    clap_remote_controls_page page{};
    EXPECT_FALSE(remote->get(p, 0, &page));
    // The tail read above is 0 because the instance was inactive; it takes its real length only
    // from here on.
    ASSERT_TRUE(inst.activate());
    std::vector<float> buf(256, 0.0f);
    EXPECT_EQ(inst.process(256, {buf.data()}, {buf.data()}), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    EXPECT_EQ(latency->get(p), 0u);
    // The hop that holds the last voiced sample and the default release, 5 hops at 48 kHz.
    EXPECT_EQ(tail->get(p), 6u * 512u);
}

} // namespace
} // namespace hummerlin::host::clap::test
