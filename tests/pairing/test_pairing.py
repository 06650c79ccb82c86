#!/usr/bin/python3
"""vantrel --pair and --list-remotes against python-dbusmock's BlueZ, on a bus of our own.

Run with Debian's Python (python3-dbusmock): VANTREL_EXE=build/vantrel /usr/bin/python3 THIS
"""

import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import dbus
import dbus.lowlevel
import dbus.mainloop.glib
import dbusmock
from gi.repository import GLib

VANTREL = os.environ.get('VANTREL_EXE', '')

ADAPTER = 'hci0'
ADAPTER_PATH = '/org/bluez/hci0'
REMOTE = ('00:1F:32:AA:BB:01', 'Nintendo RVL-CNT-01')
REMOTE_PLUS = ('00:1F:32:AA:BB:02', 'Nintendo RVL-CNT-01-TR')
PHONE = ('A8:96:75:00:11:22', 'Pixel 7')

DEVICE = 'org.bluez.Device1'
ADAPTER_IFACE = 'org.bluez.Adapter1'
MOCK = 'org.freedesktop.DBus.Mock'
# Beyond Run.finish's limit, so that a run which stalls fails instead of ending at its timeout.
UNTIL_DONE = '600'

# Lets every client do everything, as dbusmock's own test bus does; `extra` adds rules.
BUS_CONFIG = '''<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:dir={dir}</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
    {extra}
  </policy>
</busconfig>
'''


def refuse_real_system_bus(address):
    """Stops the whole run unless `address` is a private bus: these tests pair and connect."""
    real = {os.path.realpath(p) for p in ('/run/dbus/system_bus_socket',
                                          '/var/run/dbus/system_bus_socket')}
    if not address:
        sys.exit('refusing to run: no test bus address, so the real system bus would be used')
    for transport in address.split(';'):
        for key_value in transport.partition(':')[2].split(','):
            key, _, value = key_value.partition('=')
            if key == 'path' and os.path.realpath(value) in real:
                sys.exit(f'refusing to run on the real system bus ({address})')


def device_path(address):
    return f'{ADAPTER_PATH}/dev_' + address.replace(':', '_')


class Bus:
    """A dbus-daemon of our own, gone when the test ends."""

    def __init__(self, extra_policy=''):
        self.dir = tempfile.TemporaryDirectory(prefix='vantrel-bus-')
        config = os.path.join(self.dir.name, 'bus.conf')
        with open(config, 'w', encoding='utf-8') as f:
            f.write(BUS_CONFIG.format(dir=self.dir.name, extra=extra_policy))
        # Our own child rather than a forked daemon, so that it is gone as soon as we ask.
        self.daemon = subprocess.Popen(['dbus-daemon', '--nofork', '--print-address=1',
                                        '--config-file=' + config],
                                       stdout=subprocess.PIPE, text=True)
        self.address = self.daemon.stdout.readline().strip()
        refuse_real_system_bus(self.address)

    def stop(self):
        self.daemon.terminate()
        self.daemon.wait()
        self.daemon.stdout.close()
        self.dir.cleanup()


class Run:
    """The program running on the test bus, watched until it ends.

    The tests give the program deadlines (--timeout) far beyond what they take, and wait for
    what they look for: a busy machine makes them slower, never wrong."""

    def __init__(self, bus_address, *args, settle=None):
        self.settle = settle
        self.out = tempfile.TemporaryFile(mode='w+')
        self.err = tempfile.TemporaryFile(mode='w+')
        env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=bus_address)
        self.process = subprocess.Popen([VANTREL, *args], stdout=self.out, stderr=self.err,
                                        env=env)

    def finish(self, while_running=None, limit=180):
        """Pumps the test's own D-Bus events and calls `while_running` until the program ends."""
        context = GLib.MainContext.default()
        end = time.monotonic() + limit
        while self.process.poll() is None:
            while context.iteration(False):
                pass
            if while_running:
                while_running()
            if time.monotonic() > end:
                self.process.kill()
                self.process.wait()
                raise AssertionError(f'the program did not end within {limit} s')
            time.sleep(0.02)
        if self.settle:
            self.settle()
        while context.iteration(False):
            pass
        self.out.seek(0)
        self.err.seek(0)
        self.stdout, self.stderr = self.out.read(), self.err.read()
        self.out.close()
        self.err.close()
        return self.process.returncode

    def describe(self):
        return f'\n--- stdout\n{self.stdout}--- stderr\n{self.stderr}'


class BluezTestCase(unittest.TestCase):
    """Each test gets a fresh bus; bluez() puts the mock BlueZ on it."""

    extra_policy = ''

    def setUp(self):
        self.bus = Bus(self.extra_policy)
        self.addCleanup(self.bus.stop)
        self.conn = dbus.bus.BusConnection(self.bus.address)
        self.addCleanup(self.conn.close)
        self.server = None
        self.events = []  # (device path, property) for every True that BlueZ announces
        self.conn.add_signal_receiver(self.on_changed, signal_name='PropertiesChanged',
                                      dbus_interface='org.freedesktop.DBus.Properties',
                                      path_keyword='path')

    def on_changed(self, interface, changed, _invalidated, path=None):
        if interface == DEVICE:
            for name in ('Trusted', 'Paired', 'Connected'):
                if changed.get(name):
                    self.events.append((path, name))

    def bluez(self, adapter=True):
        old = os.environ.get('DBUS_SYSTEM_BUS_ADDRESS')
        os.environ['DBUS_SYSTEM_BUS_ADDRESS'] = self.bus.address
        try:
            log = open(os.devnull, 'wb')  # pylint: disable=consider-using-with
            self.addCleanup(log.close)
            self.server, root = dbusmock.DBusTestCase.spawn_server_template(
                'bluez5', {}, stdout=log, system_bus=True)
        finally:
            if old is None:
                del os.environ['DBUS_SYSTEM_BUS_ADDRESS']
            else:
                os.environ['DBUS_SYSTEM_BUS_ADDRESS'] = old
        self.addCleanup(self.server.wait)
        self.addCleanup(self.server.terminate)
        self.mock = dbus.Interface(root, 'org.bluez.Mock')
        if adapter:
            self.mock.AddAdapter(ADAPTER, 'classroom')

    def obj(self, path):
        return self.conn.get_object('org.bluez', path)

    def settle(self):
        """Lets every signal that BlueZ sent so far reach the test: the answer to a call of
        ours comes after them, as the program may have had its answers first."""
        if self.server is not None:
            self.obj('/').GetManagedObjects(
                dbus_interface='org.freedesktop.DBus.ObjectManager')

    def add(self, device):
        self.mock.AddDevice(ADAPTER, *device)
        return device_path(device[0])

    def prop(self, path, interface, name):
        return self.obj(path).Get(interface, name, dbus_interface='org.freedesktop.DBus.Properties')

    def set_prop(self, path, interface, name, value):
        self.obj(path).Set(interface, name, value,
                           dbus_interface='org.freedesktop.DBus.Properties')

    def calls(self, path, method):
        return self.obj(path).GetMethodCalls(method, dbus_interface=MOCK)

    def steps(self, path):
        return [name for p, name in self.events if p == path]

    def discovering(self):
        return bool(self.prop(ADAPTER_PATH, ADAPTER_IFACE, 'Discovering'))

    def run_vantrel(self, *args):
        # Only what the program does counts, not what the test arranged before.
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass
        self.events.clear()
        return Run(self.bus.address, *args, settle=self.settle)


def once(condition, action):
    """A while_running step: `action` the first time `condition` holds."""
    done = []

    def step():
        if not done and condition():
            done.append(True)
            action()
    return step


class Pairing(BluezTestCase):

    def test_pairs_trusts_and_connects_both_remotes_and_leaves_the_phone(self):
        self.bluez()
        remote = self.add(REMOTE)
        phone = self.add(PHONE)
        plus = device_path(REMOTE_PLUS[0])
        run = self.run_vantrel('--pair', '--timeout', UNTIL_DONE)
        # The Wii Remote Plus's SYNC is pressed only once the scan is on.
        status = run.finish(once(self.discovering, lambda: self.add(REMOTE_PLUS)))
        self.assertEqual(status, 0, run.describe())
        self.assertIn('Press the red SYNC button under the battery cover of each Wii Remote',
                      run.stdout)
        for path in (remote, plus):
            # Connect straight after pair, and trust before either.
            self.assertEqual(self.steps(path), ['Trusted', 'Paired', 'Connected'], run.describe())
            self.assertEqual([c[1] for c in self.mock_calls(path)], ['Pair', 'Connect'])
            # ... with nothing done to the other Remote in between.
            paired = self.events.index((path, 'Paired'))
            self.assertEqual(self.events[paired + 1], (path, 'Connected'))
        for address, _ in (REMOTE, REMOTE_PLUS):
            for step in ('trusted', 'paired'):
                self.assertIn(f'{address}: {step}\n', run.stdout)
        self.assertIn(f'{REMOTE_PLUS[0]}: connected (2 of 2 Wii Remotes)', run.stdout)
        self.assertEqual(self.steps(phone), [])
        self.assertEqual(list(self.mock_calls(phone)), [])
        self.assertFalse(self.prop(phone, DEVICE, 'Trusted'))
        self.assertFalse(self.discovering(), 'the scan was left on')
        registered = self.calls('/org/bluez', 'RegisterAgent')
        self.assertEqual([str(c[1][1]) for c in registered], ['NoInputNoOutput'])
        self.assertEqual(len(self.calls('/org/bluez', 'UnregisterAgent')), 1)
        self.assertEqual(run.stderr, '')

    def mock_calls(self, path):
        return [c for c in self.obj(path).GetCalls(dbus_interface=MOCK)
                if c[1] in ('Pair', 'Connect', 'CancelPairing', 'Disconnect')]

    def test_a_remote_paired_before_is_trusted_and_connected_not_paired_again(self):
        self.bluez()
        remote = self.add(REMOTE)
        self.mock.PairDevice(ADAPTER, REMOTE[0], 0)
        run = self.run_vantrel('--pair', '--timeout', UNTIL_DONE, '--remotes', '1')
        self.assertEqual(run.finish(), 0, run.describe())
        self.assertEqual(self.steps(remote), ['Trusted', 'Connected'])
        self.assertEqual([c[1] for c in self.mock_calls(remote)], ['Connect'])
        self.assertIn('(paired already)', run.stdout)

    def test_an_adapter_that_is_off_is_switched_on_first(self):
        self.bluez()
        self.set_prop(ADAPTER_PATH, ADAPTER_IFACE, 'Powered', False)
        self.add(REMOTE)
        run = self.run_vantrel('--pair', '--timeout', UNTIL_DONE, '--remotes', '1')
        self.assertEqual(run.finish(), 0, run.describe())
        self.assertIn('The Bluetooth adapter hci0 was off: switched it on.', run.stdout)
        self.assertTrue(self.prop(ADAPTER_PATH, ADAPTER_IFACE, 'Powered'))

    def test_a_failed_pairing_asks_for_sync_again_while_the_other_remote_goes_on(self):
        self.bluez()
        remote = self.add(REMOTE)
        plus = self.add(REMOTE_PLUS)
        # BlueZ refuses the first try, as when the Remote's SYNC mode ran out.
        self.obj(remote).AddMethod(DEVICE, 'Pair', '', '', (
            "if not getattr(self, 'refused', False):\n"
            "    self.refused = True\n"
            "    raise dbus.exceptions.DBusException('Authentication Failed',\n"
            "        name='org.bluez.Error.AuthenticationFailed')\n"
            "self.PairDevice('hci0', self.props['org.bluez.Device1']['Address'], 0)\n"),
            dbus_interface=MOCK)
        run = self.run_vantrel('--pair', '--timeout', UNTIL_DONE)
        self.assertEqual(run.finish(), 0, run.describe())
        # Both, not one at the timeout, which ends well too.
        self.assertIn('Done: 2 Wii Remotes connected', run.stdout, run.describe())
        self.assertIn(f'vantrel: {REMOTE[0]}: pairing failed (Authentication Failed): '
                      'press SYNC again\n', run.stderr)
        self.assertEqual(self.steps(plus), ['Trusted', 'Paired', 'Connected'])
        self.assertEqual(self.steps(remote), ['Trusted', 'Paired', 'Connected'])
        # The other Remote did not wait for the second try.
        self.assertLess(run.stdout.index(f'{REMOTE_PLUS[0]}: connected'),
                        run.stdout.index(f'{REMOTE[0]}: paired'))

    def test_a_stale_pairing_is_removed_and_made_afresh_once(self):
        fail_once = (
            "if not getattr(self, 'refused', False):\n"
            "    self.refused = True\n"
            "    raise dbus.exceptions.DBusException({text!r}, name={name!r})\n"
            "self.{then}('hci0', self.props['org.bluez.Device1']['Address']{more})\n")
        cases = [
            ('the fresh pairing works', {}, []),
            ('the fresh pairing fails at first', {'Pair': fail_once.format(
                text='Authentication Failed', name='org.bluez.Error.AuthenticationFailed',
                then='PairDevice', more=', 0')},
             [f'vantrel: {REMOTE[0]}: pairing failed (Authentication Failed): '
              'press SYNC again']),
            # Not removed a second time: this key is new.
            ('connecting fails after it too', {'Connect': fail_once.format(
                text='br-connection-unknown', name='org.bluez.Error.Failed',
                then='ConnectDevice', more='')},
             [f'vantrel: {REMOTE[0]}: connecting failed (br-connection-unknown): '
              'press SYNC again']),
        ]
        for name, fresh_methods, errors in cases:
            with self.subTest(name):
                self.doCleanups()
                self.setUp()
                self.bluez()
                # Paired and trusted here before, since synced to a console: BlueZ still says
                # paired, but the Remote refuses the old key.
                remote = self.add(REMOTE)
                self.mock.PairDevice(ADAPTER, REMOTE[0], 0)
                self.set_prop(remote, DEVICE, 'Trusted', True)
                self.obj(remote).AddMethod(DEVICE, 'Connect', '', '', (
                    "raise dbus.exceptions.DBusException('br-connection-unknown',\n"
                    "    name='org.bluez.Error.Failed')\n"), dbus_interface=MOCK)

                def found_again(methods=fresh_methods):
                    # The scan finds it again, as a new device; its name comes last, as after
                    # a name request, so that the methods are in place first.
                    path = self.add((REMOTE[0], ''))
                    for method, code in methods.items():
                        self.obj(path).AddMethod(DEVICE, method, '', '', code,
                                                 dbus_interface=MOCK)
                    self.set_prop(path, DEVICE, 'Name', REMOTE[1])

                run = self.run_vantrel('--pair', '--timeout', UNTIL_DONE, '--remotes', '1')
                status = run.finish(once(
                    lambda: self.calls(ADAPTER_PATH, 'RemoveDevice') and self.discovering(),
                    found_again))
                self.assertEqual(status, 0, run.describe())
                self.assertEqual([list(c[1]) for c in self.calls(ADAPTER_PATH, 'RemoveDevice')],
                                 [[remote]])
                self.assertEqual(self.steps(remote), ['Trusted', 'Paired', 'Connected'],
                                 run.describe())
                lines = run.stdout.splitlines()
                again = lines.index(f'{REMOTE[0]}: the old pairing is no longer valid: '
                                    'pairing again')
                self.assertEqual(lines[again + 1:again + 4], [
                    f'Found a Wii Remote: {REMOTE[0]}', f'{REMOTE[0]}: trusted',
                    f'{REMOTE[0]}: paired'], run.describe())
                self.assertIn(f'{REMOTE[0]}: connected (1 of 1 Wii Remote)', run.stdout)
                self.assertNotIn('--remotes 1', run.stdout)
                self.assertEqual(run.stderr.splitlines(), errors, run.describe())

    def test_the_timeout_ends_well_with_any_remote_connected(self):
        def connected_already():
            # One that reconnected by itself: counted before the clock can matter.
            remote = self.add(REMOTE)
            self.mock.PairDevice(ADAPTER, REMOTE[0], 0)
            self.set_prop(remote, DEVICE, 'Trusted', True)
            self.mock.ConnectDevice(ADAPTER, REMOTE[0])

        cases = [
            ('one of two', connected_already, ['--adapter', 'hci0'], 0,
             ['Time is up after 1 s with 1 of 2 Wii Remotes connected: '
              f'{REMOTE[0]}.',
              'That is enough to start Vantrel. To add the other Remote later, run '
              'vantrel --pair again and press its SYNC button.'], []),
            ('one of three', connected_already, ['--remotes', '3'], 0,
             ['Time is up after 1 s with 1 of 3 Wii Remotes connected: '
              f'{REMOTE[0]}.',
              'That is enough to start Vantrel. To add the other 2 Wii Remotes later, run '
              'vantrel --pair again and press their SYNC buttons.'], []),
            ('none', lambda: self.add(PHONE), [], 1, [],
             ['vantrel: timed out after 1 s with 0 of 2 Wii Remotes connected: press SYNC on '
              'each Remote and run vantrel --pair again (or give it longer with --timeout)']),
        ]
        for name, arrange, args, expected, ending, errors in cases:
            with self.subTest(name):
                self.doCleanups()
                self.setUp()
                self.bluez()
                arrange()
                run = self.run_vantrel('--pair', '--timeout', '1', *args)
                self.assertEqual(run.finish(), expected, run.describe())
                lines = run.stdout.splitlines()
                # The way out for a one-Remote user comes first, with the adapter asked for.
                self.assertEqual(lines[2], 'Pairing only one? vantrel --pair --remotes 1' +
                                 (' --adapter hci0' if '--adapter' in args else '') +
                                 ' ends as soon as it is connected.', run.describe())
                self.assertEqual(lines[len(lines) - len(ending):], ending, run.describe())
                self.assertEqual(run.stderr.splitlines(), errors, run.describe())
                self.assertFalse(self.discovering())

    def test_errors_that_end_it_are_one_line_each(self):
        def no_bluez():
            pass

        def no_adapter():
            self.bluez(adapter=False)

        def blocked():
            self.bluez()
            self.set_prop(ADAPTER_PATH, ADAPTER_IFACE, 'Powered', False)
            self.obj(ADAPTER_PATH).AddProperty(ADAPTER_IFACE, 'PowerState', 'off-blocked',
                                               dbus_interface=MOCK)

        def other_adapter():
            self.bluez()

        cases = [
            (no_bluez, [], 'the bluetooth service is not running: '
                           'start it with: sudo systemctl start bluetooth'),
            (no_adapter, [], 'no Bluetooth adapter found'),
            (blocked, [], 'the Bluetooth adapter hci0 is blocked (rfkill)'),
            (other_adapter, ['--adapter', 'hci1'],
             'no Bluetooth adapter hci1: this computer has hci0'),
        ]
        for arrange, args, message in cases:
            with self.subTest(arrange.__name__):
                self.doCleanups()  # each case on a bus of its own
                self.setUp()
                arrange()
                run = self.run_vantrel('--pair', '--timeout', '5', *args)
                self.assertEqual(run.finish(), 1, run.describe())
                lines = run.stderr.splitlines()
                self.assertEqual(len(lines), 1, run.describe())
                self.assertTrue(lines[0].startswith('vantrel: ' + message), run.describe())

    def test_signals_from_anyone_but_bluez_are_not_believed(self):
        self.bluez()
        plus = device_path(REMOTE_PLUS[0])

        def pose_as_bluez():
            # Another client on the bus says the adapter was switched off...
            spoof = dbus.lowlevel.SignalMessage(ADAPTER_PATH, 'org.freedesktop.DBus.Properties',
                                                'PropertiesChanged')
            spoof.append(ADAPTER_IFACE, dbus.Dictionary({'Powered': False}, signature='sv'),
                         dbus.Array([], signature='s'))
            self.conn.send_message(spoof)
            self.conn.flush()
            # ... and only then is a Remote found, by BlueZ itself.
            self.add(REMOTE_PLUS)

        run = self.run_vantrel('--pair', '--timeout', UNTIL_DONE, '--remotes', '1')
        status = run.finish(once(self.discovering, pose_as_bluez))
        self.assertEqual(status, 0, run.describe())
        self.assertEqual(self.steps(plus), ['Trusted', 'Paired', 'Connected'])
        self.assertEqual(run.stderr, '')

    def test_an_adapter_is_named_hci_and_a_number(self):
        for name in ('hci', 'hcix', 'hci0x', 'hci1234', 'bt0', '../hci0'):
            with self.subTest(name):
                run = Run(self.bus.address, '--pair', '--adapter', name)
                self.assertEqual(run.finish(), 2, run.describe())
                self.assertIn(f"'{name}' is not an adapter name such as hci0", run.stderr)

    def test_no_system_bus_at_all(self):
        run = Run('unix:path=' + os.path.join(self.bus.dir.name, 'nothing-here'), '--pair')
        self.assertEqual(run.finish(), 1, run.describe())
        self.assertTrue(run.stderr.startswith('vantrel: cannot reach the system D-Bus'),
                        run.describe())

    def test_ctrl_c_stops_the_scan_and_the_agent_answers_bluez_alone(self):
        self.bluez()
        run = self.run_vantrel('--pair', '--timeout', UNTIL_DONE)
        answers = {}

        def poke_the_agent():
            owner = self.owner_of(run.process.pid)
            agent = self.conn.get_object(owner, '/org/vantrel/agent')
            try:
                agent.AuthorizeService(device_path(REMOTE[0]), '00001124-0000-1000-8000-'
                                       '00805f9b34fb', dbus_interface='org.bluez.Agent1')
                answers['stranger'] = 'accepted'
            except dbus.exceptions.DBusException as e:
                answers['stranger'] = e.get_dbus_name()
            # Then BlueZ asks about the Remote it is pairing, and for a PIN. The Remote's
            # name comes last, as after a scan's name request, so that the program sees a Wii
            # Remote only once its Pair is in place.
            remote = self.add((REMOTE[0], ''))
            self.obj(remote).AddMethod(DEVICE, 'Pair', '', '', (
                f"agent = self.connection.get_object('{owner}', '/org/vantrel/agent')\n"
                "agent.AuthorizeService(self.path, '00001124-0000-1000-8000-00805f9b34fb',\n"
                "    dbus_interface='org.bluez.Agent1')\n"
                "try:\n"
                "    agent.RequestPinCode(self.path, dbus_interface='org.bluez.Agent1')\n"
                "except dbus.exceptions.DBusException as e:\n"
                "    if e.get_dbus_name() != 'org.bluez.Error.Rejected':\n"
                "        raise\n"
                "else:\n"
                "    raise dbus.exceptions.DBusException('the agent gave a PIN')\n"
                "self.PairDevice('hci0', self.props['org.bluez.Device1']['Address'], 0)\n"),
                dbus_interface=MOCK)
            self.set_prop(remote, DEVICE, 'Name', REMOTE[1])
            answers['remote'] = remote

        def interrupt_once_connected():
            if 'remote' in answers and self.steps(answers['remote'])[-1:] == ['Connected']:
                run.process.send_signal(signal.SIGINT)
                answers['interrupted'] = True

        def step():
            if 'stranger' not in answers and self.discovering():
                poke_the_agent()
            elif 'interrupted' not in answers:
                interrupt_once_connected()

        status = run.finish(step)
        self.assertEqual(answers.get('stranger'), 'org.freedesktop.DBus.Error.AccessDenied')
        self.assertEqual(self.steps(answers['remote']), ['Trusted', 'Paired', 'Connected'],
                         run.describe())
        self.assertEqual(status, 128 + signal.SIGINT, run.describe())
        self.assertIn('Stopped: 1 of 2 Wii Remotes connected.', run.stdout)
        self.assertFalse(self.discovering(), 'Ctrl-C left the scan on')
        self.assertEqual(len(self.calls('/org/bluez', 'UnregisterAgent')), 1)

    def owner_of(self, pid):
        bus = self.conn.get_object('org.freedesktop.DBus', '/org/freedesktop/DBus')
        for name in bus.ListNames(dbus_interface='org.freedesktop.DBus'):
            if name.startswith(':') and bus.GetConnectionUnixProcessID(
                    name, dbus_interface='org.freedesktop.DBus') == pid:
                return str(name)
        raise AssertionError('the program is not on the bus')


class PairingWithoutPermission(BluezTestCase):
    # What Debian's policy does to a user outside the bluetooth group, in the daemon's terms.
    extra_policy = '<deny send_destination="org.bluez" send_interface="org.bluez.Adapter1"/>'

    def test_permission_denied_names_the_cause(self):
        self.bluez()
        run = self.run_vantrel('--pair', '--timeout', '5')
        self.assertEqual(run.finish(), 1, run.describe())
        lines = run.stderr.splitlines()
        self.assertEqual(len(lines), 1, run.describe())
        self.assertIn('bluetooth group', lines[0])
        self.assertIn('polkit', lines[0])


class ListRemotes(BluezTestCase):

    def test_what_bluetooth_knows_of_each_remote(self):
        self.bluez()
        remote = self.add(REMOTE)
        self.mock.PairDevice(ADAPTER, REMOTE[0], 0)
        self.set_prop(remote, DEVICE, 'Trusted', True)
        self.mock.ConnectDevice(ADAPTER, REMOTE[0])
        self.add(REMOTE_PLUS)
        self.mock.PairDevice(ADAPTER, REMOTE_PLUS[0], 0)
        self.add(PHONE)
        run = self.run_vantrel('--list-remotes')
        self.assertEqual(run.finish(), 0, run.describe())
        lines = run.stdout.splitlines()
        start = lines.index('Wii Remotes that Bluetooth knows:')
        self.assertEqual(lines[start + 1:], [
            f'  {REMOTE[0]}  Wii Remote  paired, trusted, connected',
            f'  {REMOTE_PLUS[0]}  Wii Remote Plus  paired, not trusted, not connected: '
            'it will not reconnect by itself; vantrel --pair trusts it',
        ])
        self.assertEqual(self.events, [], 'a listing changed something')

    def test_without_bluez_it_says_so_and_lists_the_kernels_remotes(self):
        run = self.run_vantrel('--list-remotes')
        self.assertEqual(run.finish(), 0, run.describe())
        lines = run.stdout.splitlines()
        self.assertTrue(lines[-1].startswith('No word from Bluetooth on the Remotes: the '
                                             'bluetooth service is not running'), run.describe())
        self.assertEqual(len(lines), 2, run.describe())  # the kernel's part comes first


if __name__ == '__main__':
    if not VANTREL:
        sys.exit('set VANTREL_EXE to the program to test')
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    unittest.main(verbosity=2)
