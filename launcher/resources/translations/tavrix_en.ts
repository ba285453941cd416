<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
<context>
    <name>LocalData</name>
    <message>
        <source>Updating...</source>
        <translation>Updating Velmora files:</translation>
    </message>
    <message>
        <source>base_game_archive_kept</source>
        <translation>The downloaded archive stays in this folder: the next attempt unpacks it without downloading it again.</translation>
    </message>
    <message>
        <source>base_game_needs_space</source>
        <translation>There is not enough free space for the game in %1: it needs %2, but only %3 is free.
Free up some space on this disk or choose another folder, then click "Play" again.</translation>
    </message>
    <message>
        <source>before_SetPathToGame</source>
        <translation>Please indicate where the file "nfsw.exe" is located. It can be found in the game folder.
To avoid problems with starting the game, we recommend that you familiarize yourself with the requirements:
* It is desirable that the game is not located on drive C;
* The path to the game should consist only of English letters.</translation>
    </message>
    <message>
        <source>checking_files_the_game</source>
        <translation>Verifying Velmora files</translation>
    </message>
    <message>
        <source>download_error_reason</source>
        <translation>File download error: </translation>
    </message>
    <message>
        <source>download_resumes</source>
        <translation>Click "Play" again to continue the download from where it stopped.</translation>
    </message>
    <message>
        <source>downloading_base_game</source>
        <translation>Downloading the base game files: </translation>
    </message>
    <message>
        <source>new FE_ATTRIB</source>
        <translation>A new version of FE_ATTRIB is available. Update?</translation>
    </message>
    <message>
        <source>manifest_cut_short</source>
        <translation>The server's list of game files arrived incomplete: it ends after %1 of its %2 files, so the game folder could not be checked and the game was not started.
Try again in a few minutes. If it keeps happening, tell the server's staff and send them the LOG.txt file (located in the launcher folder).</translation>
    </message>
    <message>
        <source>not_enough_disk_space</source>
        <translation>There is not enough space on the disk for the game files in %1.
Free up some space on this disk and try again.</translation>
    </message>
    <message>
        <source>cannot_reset_the_log_file_msg</source>
        <translation>The launcher cannot write its log LOG.txt in %1.
Make sure this folder can be written (it is not read-only and LOG.txt there is a file), then start the launcher again.</translation>
    </message>
    <message>
        <source>open_rules</source>
        <translation>Open the rules.</translation>
    </message>
    <message>
        <source>pls_read_rulse</source>
        <translation>Please read the rules of the game.</translation>
    </message>
    <message>
        <source>reinstall_base_game</source>
        <translation>Click "Yes" to select the game installation location.
        You'll need at least 11 GB of free space for the installation.
        If you already have a "clean" copy of NFS World without any mods, choose "No" and then click "Play" again.

        Issues may be caused by a game copy from the Halvane launcher. If this is the case, install the game in a different folder.</translation>
    </message>
    <message>
        <source>reinstall_unpack_error</source>
        <translation>Installation aborted: Failed to unpack the game files.</translation>
    </message>
    <message>
        <source>rules_read</source>
        <translation>Familiar with the rules.</translation>
    </message>
    <message>
        <source>set_game_path</source>
        <translation>Specify the file "nfsw.exe" in the folder with the game</translation>
    </message>
    <message>
        <source>set_game_path_new</source>
        <translation>Choose the folder to install the game in.</translation>
    </message>
    <message>
        <source>size_gigabytes</source>
        <translation>%1 GB</translation>
    </message>
    <message>
        <source>size_megabytes</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>this_not_the_game_folder</source>
        <translation>This not the game folder</translation>
    </message>
    <message>
        <source>time_left_hours</source>
        <translation>%1 h %2 min left</translation>
    </message>
    <message>
        <source>time_left_minutes</source>
        <translation>%1 min left</translation>
    </message>
    <message>
        <source>time_left_seconds</source>
        <translation>%1 s left</translation>
    </message>
    <message>
        <source>unpacking_base_game</source>
        <translation>Extracting the base game files...</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Anisotropic Filtering (road):</source>
        <translation>Anisotropic Filtering (road):</translation>
    </message>
    <message>
        <source>Anisotropic Filtering (world):</source>
        <translation>Anisotropic Filtering (world):</translation>
    </message>
    <message>
        <source>Anti-Aliasing (FSAA):</source>
        <translation>Anti-Aliasing (FSAA):</translation>
    </message>
    <message>
        <source>Audio mode:</source>
        <translation>Audio mode:</translation>
    </message>
    <message>
        <source>Authorization</source>
        <translation>Authorization</translation>
    </message>
    <message>
        <source>Base texture filter:</source>
        <translation>Base texture filter:</translation>
    </message>
    <message>
        <source>Basic</source>
        <translation>Basic</translation>
    </message>
    <message>
        <source>Bloom-effect</source>
        <translation>Bloom-effect</translation>
    </message>
    <message>
        <source>Brightness:</source>
        <translation>Brightness:</translation>
    </message>
    <message>
        <source>Car Reflections:</source>
        <translation>Car Reflections:</translation>
    </message>
    <message>
        <source>Car detailing:</source>
        <translation>Car detailing:</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>Create Speed launch</source>
        <translation>Сreate shortcut</translation>
    </message>
    <message>
        <source>Detailed</source>
        <translation>Detailed</translation>
    </message>
    <message>
        <source>Disable Windows Aero:</source>
        <translation>Disable Windows Aero:</translation>
    </message>
    <message>
        <source>E-Mail:</source>
        <translation>E-Mail:</translation>
    </message>
    <message>
        <source>Exhaust, sparks etc</source>
        <translation>Exhaust, sparks etc</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>file_check_server_fault</source>
        <translation>The game files could not be checked against the server's list.
The server's file host answered with an error or did not answer, or a file it sent does not match the server's own list. Your game folder is not the cause.
Try again later. If it keeps happening, tell the server's staff and send them the LOG.txt file (located in the launcher folder).</translation>
    </message>
    <message>
        <source>FileCheckerError</source>
        <translation>An error occurred while checking files.
The specified game folder may not be able to be overwritten.
To solve the problem, contact the developer by sending the LOG.txt file (located in the launcher folder).</translation>
    </message>
    <message>
        <source>Forgot your password?</source>
        <translation>I forgot password</translation>
    </message>
    <message>
        <source>Game</source>
        <translation>Game</translation>
    </message>
    <message>
        <source>Global detail level:</source>
        <translation>Global detail level:</translation>
    </message>
    <message>
        <source>Language launcher:</source>
        <translation>Launcher Language:</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>Launcher</source>
        <translation>Launcher</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Logout</translation>
    </message>
    <message>
        <source>Motion blur</source>
        <translation>Motion blur</translation>
    </message>
    <message>
        <source>NEWS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Online:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PLAY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>Path to the game:</source>
        <translation>Path to the game:</translation>
    </message>
    <message>
        <source>Performance level</source>
        <translation>Performance level:</translation>
    </message>
    <message>
        <source>Ping:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pixel Aspect Ratio Override:</source>
        <translation>Pixel Aspect Ratio Override:</translation>
    </message>
    <message>
        <source>RECORDS</source>
        <translation>RECORDS</translation>
    </message>
    <message>
        <source>RULES</source>
        <translation>RULES</translation>
    </message>
    <message>
        <source>Registered:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Registration</source>
        <translation>Registration</translation>
    </message>
    <message>
        <source>Requirement: Perfomance level 5</source>
        <translation>Requirement: max perfomance level</translation>
    </message>
    <message>
        <source>Requirement: Restart the game</source>
        <translation>Requirement: restart the game</translation>
    </message>
    <message>
        <source>Reset FE_ATTRIB.bin</source>
        <translation>Reset FE_ATTRIB.bin</translation>
    </message>
    <message>
        <source>Road Reflections:</source>
        <translation>Road Reflections:</translation>
    </message>
    <message>
        <source>Road texture filter:</source>
        <translation>Road texture filter:</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Screen refresh:</source>
        <translation>Screen refresh:</translation>
    </message>
    <message>
        <source>Screen size:</source>
        <translation>Screen size:</translation>
    </message>
    <message>
        <source>Screen windowed:</source>
        <translation>Screen windowed</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Shader detail:</source>
        <translation>Shader detail:</translation>
    </message>
    <message>
        <source>Shadow detail:</source>
        <translation>Shadow detail:</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <translation>Where to save the shortcut?</translation>
    </message>
    <message>
        <source>shortcut_in_menu</source>
        <translation>Also put the shortcut in the applications menu?</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>Surround (best)</source>
        <translation>Surround (best)</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>Try again</translation>
    </message>
    <message>
        <source>VLT-modding:</source>
        <translation>VLT-modding:</translation>
    </message>
    <message>
        <source>VSync:</source>
        <translation>VSync</translation>
    </message>
    <message>
        <source>Visual treatment</source>
        <translation>Visual treatment</translation>
    </message>
    <message>
        <source>WEB MAP</source>
        <translation>MAP</translation>
    </message>
    <message>
        <source>check_user_problem</source>
        <translation>Error: check_user_problem. Contact the developer.</translation>
    </message>
    <message>
        <source>checking_files_the_game</source>
        <translation>Verifying Velmora files</translation>
    </message>
    <message>
        <source>contacts</source>
        <translation>Check out Feedback section for contact links.</translation>
    </message>
    <message>
        <source>dis_antivirus</source>
        <translation>Try disable anti-virus and firewall, also be sure to check your Internet connection. If nothing else helps, then contact the Server Staff.</translation>
    </message>
    <message>
        <source>email_already_exists</source>
        <translation>Registration Error: Email already exists!</translation>
    </message>
    <message>
        <source>enter_recovery_mail</source>
        <translation>Enter the mail of the account you want to recover. Then press this button again.</translation>
    </message>
    <message>
        <source>feedback inf</source>
        <translation>If you have any problems with the Launcher or with the game, feel free to contact us:</translation>
    </message>
    <message>
        <source>fields_are_not_filled</source>
        <translation>Fields are not filled.</translation>
    </message>
    <message>
        <source>game_ended_by_signal</source>
        <translation>The game was ended by the system signal %1.
Press PLAY to start it again; if this keeps happening, send the LOG.txt file (in the launcher folder) to the Server Staff.</translation>
    </message>
    <message>
        <source>game_start_failed</source>
        <translation>The game could not be started. Check the path to the game in the launcher settings.
Reason: </translation>
    </message>
    <message>
        <source>gameCrashHelp</source>
        <translation>The game was crashed due to an error.
If you have no idea why, you can contact the Server Staff and the community for support.</translation>
    </message>
    <message>
        <source>launcher_author</source>
        <translation>Tavrix launcher, made by the Tavrix team for the Velmora community</translation>
    </message>
    <message>
        <source>load_msg</source>
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>login_is_don't_email</source>
        <translation>Please enter an Email</translation>
    </message>
    <message>
        <source>max</source>
        <translation>max</translation>
    </message>
    <message>
        <source>min</source>
        <translation>min</translation>
    </message>
    <message>
        <source>open_url_to_game</source>
        <translation>Open the link where you can download the game?</translation>
    </message>
    <message>
        <source>passwords_do_not_match</source>
        <translation>Passwords do not match.</translation>
    </message>
    <message>
        <source>reinstall_archive_link_empty</source>
        <translation>Auto-install of the base game is unavailable in this launcher mode.
Please get the game files from a different location and then specify the folder containing the nfsw.exe file.</translation>
    </message>
    <message>
        <source>reinstall_base_game</source>
        <translation>Re-install the game:</translation>
    </message>
    <message>
        <source>reinstall_folder_no_access</source>
        <translation>The specified location is not writable.
Please select a different folder or disable read-only mode for the specified folder.</translation>
    </message>
    <message>
        <source>reinstall_folder_not_chosen</source>
        <translation>You did not select a folder to install the game files in.</translation>
    </message>
    <message>
        <source>request_waiting</source>
        <translation>Please wait...</translation>
    </message>
    <message>
        <source>running_the_game</source>
        <translation>The game is running</translation>
    </message>
    <message>
        <source>server_not_found</source>
        <translation>No connection to server.</translation>
    </message>
    <message>
        <source>successfully_registered</source>
        <translation>You are successfully registered.</translation>
    </message>
    <message>
        <source>updater_not_found</source>
        <translation>Updater not found. Please, reinstall the launcher.</translation>
    </message>
    <message>
        <source>wine_not_found</source>
        <translation>The game is a Windows program, and Wine, which runs it on Linux, was not found: %1
Install Wine (Debian and Ubuntu: sudo apt-get install wine), or choose another Wine build in the launcher settings (TAVRIX_WINE, when set, wins), then press PLAY again.</translation>
    </message>
    <message>
        <source>wrong_login_password</source>
        <translation>Wrong login or password.</translation>
    </message>
    <message>
        <source>game_ended_at_once</source>
        <translation>The game ended %1 s after it started, without showing its window (exit: %2). Its last words:
%3

LOG.txt holds all it wrote; send it to the server staff if you cannot tell what is wrong.</translation>
    </message>
    <message>
        <source>game_ended_at_once_silent</source>
        <translation>The game ended %1 s after it started, without showing its window (exit: %2), and wrote nothing.

Send LOG.txt to the server staff if you cannot tell what is wrong.</translation>
    </message>
    <message>
        <source>game_not_windows_program</source>
        <translation>The game program %1 is not a Windows program (a damaged or wrong file).
Choose the game's nfsw.exe in the launcher settings, or repair the game folder, then press PLAY again.</translation>
    </message>
    <message>
        <source>game_unknown_machine</source>
        <translation>The game program %1 is a Windows program for another processor, which the launcher cannot start.
Choose the game's nfsw.exe in the launcher settings, then press PLAY again.</translation>
    </message>
    <message>
        <source>wine_checking</source>
        <translation>Checking that Wine can start the game</translation>
    </message>
    <message>
        <source>wine_failed</source>
        <translation>%1 cannot start programs in the Wine prefix %2. Wine said:
%3

Choose another Wine build or the game's own prefix in the launcher settings, then press PLAY again.</translation>
    </message>
    <message>
        <source>wine_lacks_32bit</source>
        <translation>The game is a 32-bit Windows program, and %1 cannot run 32-bit programs: Wine's 32-bit part is not installed.
Install it, then press PLAY again:
Debian, Ubuntu: sudo dpkg --add-architecture i386 &amp;&amp; sudo apt-get update &amp;&amp; sudo apt-get install wine32:i386
Fedora: sudo dnf install wine-core.i686
Arch: enable the [multilib] repository in /etc/pacman.conf, then sudo pacman -Syu wine
Or choose another Wine build in the launcher settings.</translation>
    </message>
    <message>
        <source>wine_prefix_making</source>
        <translation>Making the Wine prefix for the game (about a minute)</translation>
    </message>
    <message>
        <source>wine_prefix_other_kind</source>
        <translation>The Wine prefix %1 was made for other programs and cannot run this %2 game (a prefix made with WINEARCH=win32 runs 32-bit programs only).
Choose the game's own prefix in the launcher settings, or another prefix with WINEPREFIX, then press PLAY again.</translation>
    </message>
    <message>
        <source>wine_prefix_stale</source>
        <translation>The Wine prefix %1 was made before this Wine could run 32-bit programs, so Wine cannot start any program in it.
Bring it up to date now? Wine installs its missing parts there (about a minute); your programs and files in it stay.</translation>
    </message>
    <message>
        <source>wine_prefix_update_failed</source>
        <translation>The Wine prefix %1 could not be brought up to date. Wine said:
%2

Choose the game's own prefix in the launcher settings, or make this prefix anew, then press PLAY again.</translation>
    </message>
    <message>
        <source>wine_prefix_updating</source>
        <translation>Bringing the Wine prefix up to date (about a minute)</translation>
    </message>
    <message>
        <source>signin_email_name</source>
        <translation>Sign-in e-mail</translation>
    </message>
    <message>
        <source>signin_password_name</source>
        <translation>Sign-in password</translation>
    </message>
    <message>
        <source>registration_email_name</source>
        <translation>E-mail for registration</translation>
    </message>
    <message>
        <source>registration_password_name</source>
        <translation>Password for registration</translation>
    </message>
    <message>
        <source>registration_password_again_name</source>
        <translation>Password again</translation>
    </message>
    <message>
        <source>screen_width_name</source>
        <translation>Screen width</translation>
    </message>
    <message>
        <source>screen_height_name</source>
        <translation>Screen height</translation>
    </message>
    <message>
        <source>main_page_name</source>
        <translation>Main page</translation>
    </message>
    <message>
        <source>vk_name</source>
        <translation>VK community</translation>
    </message>
    <message>
        <source>discord_name</source>
        <translation>Discord server</translation>
    </message>
    <message>
        <source>telegram_name</source>
        <translation>Telegram channel</translation>
    </message>
    <message>
        <source>opens_in_browser</source>
        <translation>Opens in the web browser</translation>
    </message>
    <message>
        <source>language_english_name</source>
        <translation>English</translation>
    </message>
    <message>
        <source>language_russian_name</source>
        <translation>Russian</translation>
    </message>
    <message>
        <source>switch_language_description</source>
        <translation>Language of the launcher</translation>
    </message>
    <message>
        <source>launcher_settings_description</source>
        <translation>Settings of the launcher</translation>
    </message>
    <message>
        <source>game_settings_description</source>
        <translation>Settings of the game</translation>
    </message>
    <message>
        <source>save_description</source>
        <translation>Saves the game settings (Ctrl+S)</translation>
    </message>
    <message>
        <source>game_settings_not_saved</source>
        <translation>The game settings could not be saved in %1: %2
The file keeps its previous settings and the page keeps your changes. Free up space on that disk or make the file writable, then save again.</translation>
    </message>
    <message>
        <source>play_description</source>
        <translation>Checks the game files and starts the game</translation>
    </message>
    <message>
        <source>retry_description</source>
        <translation>Asks the server again (F5)</translation>
    </message>
    <message>
        <source>change_path_description</source>
        <translation>Choose where nfsw.exe is</translation>
    </message>
    <message>
        <source>reset_fe_attrib_description</source>
        <translation>Puts back the original FE_ATTRIB.bin, undoing VLT modding</translation>
    </message>
    <message>
        <source>forgot_password_description</source>
        <translation>Sends a letter to set a new password</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>already_running</source>
        <translation>Tavrix is already running</translation>
    </message>
    <message>
        <source>already_running_shown</source>
        <translation>Its window is in front now.</translation>
    </message>
    <message>
        <source>already_running_switch</source>
        <translation>Switch to the open launcher window.</translation>
    </message>
    <message>
        <source>New_version_found</source>
        <translation>New type_release version last_version found. Update?</translation>
    </message>
    <message>
        <source>update_interrupted</source>
        <translation>The last launcher update was interrupted and could not be undone. Close every launcher and game window, then start the launcher again. If this message comes back, reinstall the launcher.</translation>
    </message>
    <message>
        <source>updater_not_started</source>
        <translation>The updater could not be started, so the launcher was not updated. To get the new version, reinstall the launcher.</translation>
    </message>
    <message>
        <source>download_address_refused</source>
        <translation>Only http and https addresses can be downloaded. Please tell the server staff.</translation>
    </message>
    <message>
        <source>download_damaged</source>
        <translation>The server sent damaged data. Try again later; if it happens again, please tell the server staff.</translation>
    </message>
    <message>
        <source>download_stalled</source>
        <translation>The server sent hardly any data for 30 seconds. Check your Internet connection and try again.</translation>
    </message>
    <message>
        <source>download_too_large</source>
        <translation>The server sent far more data than expected. Try again later; if it happens again, please tell the server staff.</translation>
    </message>
    <message>
        <source>download_server_answered</source>
        <translation>The server answered %1. Try again later; if it happens again, please tell the server staff.</translation>
    </message>
    <message>
        <source>download_redirect_refused</source>
        <translation>The server sent the request on to another address, which the launcher does not follow. Please tell the server staff.</translation>
    </message>
    <message>
        <source>download_too_slow</source>
        <translation>The server took far too long to send its answer. Check your Internet connection and try again; if it happens again, please tell the server staff.</translation>
    </message>
    <message>
        <source>download_encoding_refused</source>
        <translation>The server sent a game file compressed, although it was asked for as stored. Please tell the server staff.</translation>
    </message>
</context>
<context>
    <name>WineSettings</name>
    <message>
        <source>Wine build:</source>
        <translation>Wine build:</translation>
    </message>
    <message>
        <source>Wine prefix:</source>
        <translation>Wine prefix:</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>Choose…</translation>
    </message>
    <message>
        <source>choose_wine_program</source>
        <translation>Choose the Wine program (bin/wine of a Wine build)</translation>
    </message>
    <message>
        <source>no_wine_chosen</source>
        <translation>No Wine chosen</translation>
    </message>
    <message>
        <source>no_wine_found</source>
        <translation>No Wine found</translation>
    </message>
    <message>
        <source>own_prefix_failed</source>
        <translation>The game's own Wine prefix %1 could not be made (%2).
Your previous prefix stays chosen. Install Wine or choose another Wine build, then choose the game's own prefix again.</translation>
    </message>
    <message>
        <source>own_prefix_failed_said</source>
        <translation>The game's own Wine prefix %1 could not be made (%2). Wine said:
%3

Your previous prefix stays chosen. Choose another Wine build, then choose the game's own prefix again.</translation>
    </message>
    <message>
        <source>own_prefix_made</source>
        <translation>The game's own Wine prefix %1 is ready: the game runs in it from now on.</translation>
    </message>
    <message>
        <source>own_prefix_making</source>
        <translation>Making the game's own Wine prefix (about a minute)</translation>
    </message>
    <message>
        <source>own_prefix_no_wine</source>
        <translation>The game's own Wine prefix cannot be made: Wine was not found (%1).
Install Wine (Debian and Ubuntu: sudo apt-get install wine) or choose a Wine build above, then choose the game's own prefix again.</translation>
    </message>
    <message>
        <source>wine_choice_not_saved</source>
        <translation>The Wine choice could not be saved in %1: %2
The previous choice stays. Make sure the launcher's settings folder can be written, then choose again.</translation>
    </message>
    <message>
        <source>wine_exit_code</source>
        <translation>exit code %1</translation>
    </message>
    <message>
        <source>wine_not_a_program</source>
        <translation>%1 is not a program that can be run.
Choose the wine program in the bin folder of a Wine build.</translation>
    </message>
    <message>
        <source>wine_origin_chosen</source>
        <translation>chosen</translation>
    </message>
    <message>
        <source>wine_origin_missing</source>
        <translation>not found</translation>
    </message>
    <message>
        <source>wine_origin_system</source>
        <translation>system</translation>
    </message>
    <message>
        <source>wine_prefix_own</source>
        <translation>The game's own: %1</translation>
    </message>
    <message>
        <source>wine_prefix_usual</source>
        <translation>Your usual one: %1</translation>
    </message>
    <message>
        <source>wine_timed_out</source>
        <translation>no end within %1 minutes</translation>
    </message>
</context>
</TS>
