// The transfer page's script: lists the folder, uploads with a progress bar
// and deletes. Names come from the device and are shown as text only.
(function () {
  'use strict';

  var table = document.querySelector('#files tbody');
  var form = document.getElementById('upload');
  var message = document.getElementById('message');
  var progress = document.getElementById('progress');
  var bar = document.getElementById('bar');
  var progressName = document.getElementById('progress-name');

  function say(text, isError) {
    message.textContent = text;
    message.className = isError ? 'error' : '';
  }

  function fileUrl(name) {
    return '/files/' + encodeURIComponent(name);
  }

  function cell(row, text) {
    var td = document.createElement('td');
    td.textContent = text;
    row.appendChild(td);
    return td;
  }

  function show(entries) {
    while (table.firstChild)
      table.removeChild(table.firstChild);
    entries.forEach(function (entry) {
      var row = document.createElement('tr');
      row.setAttribute('data-name', entry.name);
      var nameCell = cell(row, '');
      var link = document.createElement('a');
      link.href = fileUrl(entry.name);
      link.setAttribute('download', entry.name);
      link.className = 'download';
      link.textContent = entry.name;
      nameCell.appendChild(link);
      cell(row, entry.modification);
      cell(row, entry.size);
      var remove = document.createElement('button');
      remove.type = 'button';
      remove.className = 'delete';
      remove.textContent = 'Delete';
      remove.addEventListener('click', function () { removeFile(entry.name); });
      cell(row, '').appendChild(remove);
      table.appendChild(row);
    });
  }

  function refresh() {
    return fetch('/files', { cache: 'no-store' })
      .then(function (answer) {
        if (!answer.ok)
          throw new Error('the device answered ' + answer.status);
        return answer.json();
      })
      .then(show)
      .catch(function (error) { say('The list cannot be read: ' + error.message, true); });
  }

  function removeFile(name) {
    fetch(fileUrl(name), {
      method: 'POST',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
      body: '_method=delete'
    }).then(function (answer) {
      if (answer.ok)
        say('Deleted: ' + name, false);
      else
        say('Not deleted: ' + name + ' (' + answer.status + ')', true);
      return refresh();
    }).catch(function (error) { say('Not deleted: ' + error.message, true); });
  }

  form.addEventListener('submit', function (event) {
    var input = document.getElementById('newfile');
    if (!input.files.length)
      return;
    event.preventDefault();
    var file = input.files[0];
    var data = new FormData();
    data.append('newfile', file, file.name);
    var request = new XMLHttpRequest();
    request.open('POST', '/files');
    request.upload.addEventListener('progress', function (e) {
      if (e.lengthComputable)
        bar.value = e.loaded / e.total;
    });
    request.addEventListener('load', function () {
      progress.hidden = true;
      if (request.status >= 200 && request.status < 400) {
        say('Uploaded: ' + file.name, false);
        form.reset();
      } else {
        say('Not uploaded: ' + file.name + ': ' + (request.responseText || request.status), true);
      }
      refresh();
    });
    request.addEventListener('error', function () {
      progress.hidden = true;
      say('Not uploaded: ' + file.name + ': the connection failed', true);
      refresh();
    });
    bar.value = 0;
    progressName.textContent = file.name;
    progress.hidden = false;
    say('', false);
    request.send(data);
  });

  refresh();
})();
