function write_link_json(p, file)
% WRITE_LINK_JSON  Writes the parameter struct p (or any struct of numbers,
% text, cells and structs) to FILE as a JSON link file that the Python package
% reads with ramanlink.load_link:
%   write_link_json(example_link_params(), 'my_link.json')
% A scalar becomes a number, a row vector a list, an m x n matrix a list of
% rows (N-d arrays nest further, first index outermost), an empty array
% {"shape": [m, n]}, a cell {"cell": [...]} and text a string.  Numbers keep
% every bit: each is written with the fewest digits that read back exactly.
  fid = fopen(file, 'w');
  if fid < 0
    error('write_link_json:cannotOpen', 'Cannot open %s for writing.', file);
  end
  fputs(fid, json_value(p, ''));
  fputs(fid, "\n");
  fclose(fid);
end

function t = json_value(v, indent)
  if ischar(v)
    t = ['"', strrep(strrep(v, '\', '\\'), '"', '\"'), '"'];
  elseif iscell(v)
    items = cellfun(@(x) json_value(x, [indent '  ']), v(:).', 'UniformOutput', false);
    t = ['{"cell": [', strjoin(items, ', '), ']}'];
  elseif isstruct(v)
    names = fieldnames(v);
    inner = [indent '  '];
    parts = cell(1, numel(names));
    for k = 1:numel(names)
      parts{k} = sprintf('%s"%s": %s', inner, names{k}, json_value(v.(names{k}), inner));
    end
    t = sprintf('{\n%s\n%s}', strjoin(parts, sprintf(',\n')), indent);
  elseif isempty(v)
    t = ['{"shape": [', strjoin(arrayfun(@(d) sprintf('%d', d), size(v), 'UniformOutput', false), ', '), ']}'];
  elseif isscalar(v)
    t = numbers_text(double(v)){1};
  else
    dims = size(v);
    if numel(dims) == 2 && dims(1) == 1
      dims = dims(2);                    % a row vector is a plain list
    end
    % First index outermost: walk the elements in row-major order.
    flat = permute(double(v), numel(size(v)):-1:1)(:);
    t = nested(numbers_text(flat), dims);
  end
end

function t = nested(texts, dims)
  if numel(dims) == 1
    t = ['[', strjoin(texts(:).', ', '), ']'];
    return;
  end
  step = prod(dims(2:end));
  parts = cell(1, dims(1));
  for i = 1:dims(1)
    parts{i} = nested(texts((i - 1) * step + (1:step)), dims(2:end));
  end
  t = ['[', strjoin(parts, ', '), ']'];
end

function texts = numbers_text(x)
% The shortest of 15, 16 and 17 significant digits that reads back as x.
  x = x(:);
  texts = cell(numel(x), 1);
  todo = true(numel(x), 1);
  for digits = 15:17
    idx = find(todo);
    if isempty(idx), break; end
    fmt = sprintf('%%.%dg\n', digits);
    cand = strsplit(sprintf(fmt, x(idx)), "\n")(1:numel(idx));
    ok = str2double(cand(:)) == x(idx) | digits == 17;
    texts(idx(ok)) = cand(ok);
    todo(idx(ok)) = false;
  end
  texts(isnan(x)) = {'NaN'};
  texts(x == Inf) = {'Infinity'};
  texts(x == -Inf) = {'-Infinity'};
end
